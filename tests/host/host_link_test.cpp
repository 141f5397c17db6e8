// Finding the resident host and the port's settings on the sim, the keys
// that come through it, and the port after the run.
#include <gtest/gtest.h>

#include <vector>

#include "config/config_file.h"
#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "protocols/protocol_menu.h"
#include "tests/host/keys.h"
#include "tests/host/transfer_support.h"
#include "transfer/host_link.h"

namespace {

using testing_support::vector_at;
using transfer::HostFound;

// Adds nothing to HostPc; it only gives these tests their own suite name, and every test in it
// starts from the HostPc set-up.
class Transfer : public testing_support::HostPc {};

// One row of the detection table: the first two fields are put into the port, the rest is what
// detection must make of them. The settings after baud are compared only when the host is found
// with a known speed.
struct DetectCase {
    uint8_t lcr;
    uint16_t divisor;
    HostFound found;
    const char* baud;
    char data, parity, stop;
};

TEST_F(Transfer, DetectionReadsTheLineSettingsAndTheRate)
{
    constexpr HostFound yes = HostFound::found;
    constexpr HostFound unknown = HostFound::unknown_speed;
    // clang-format off
    const DetectCase cases[] = {
        {0x03, 96, yes, "1200", '8', 'N', '1'},       {0x03, 93, yes, "1200", '8', 'N', '1'},
        {0x1A, 12, yes, "9600", '7', 'E', '1'},       {0x0F, 48, yes, "2400", '8', 'O', '2'},
        {0x10, 24, yes, "4800", '5', 'N', '1'},       {0x2B, 384, yes, "300", '8', 'O', '1'},
        {0x3B, 329, yes, "350", '8', 'E', '1'},       {0x03, 1047, yes, "110", '8', 'N', '1'},
        {0x03, 768, yes, "150", '8', 'N', '1'},       {0x03, 1152, yes, "110", '8', 'N', '1'},
        {0x03, 1017, yes, "110", '8', 'N', '1'},      {0x03, 6, yes, "19200", '8', 'N', '1'},
        {0x03, 3, yes, "38400", '8', 'N', '1'},       {0x1A, 2, yes, "57600", '7', 'E', '1'},
        {0x03, 1, yes, "115200", '8', 'N', '1'},      {0x03, 0, unknown, "1200", '8', 'N', '1'},
        {0x03, 100, unknown, "1200", '8', 'N', '1'},  {0x03, 8, unknown, "1200", '8', 'N', '1'},
        {0x03, 0xFFFF, unknown, "1200", '8', 'N', '1'},
    };
    // clang-format on
    for (const DetectCase& c : cases) {
        fresh();
        sim::place_host('1', sim::host_segment, 0x0100);
        port_settings(sim::com1_base, c.lcr, c.divisor);
        EXPECT_EQ(transfer::detect_host(), c.found) << c.divisor;
        const transfer::SerialState& s = transfer::serial_state;
        EXPECT_STREQ(s.baud_text, c.baud) << c.divisor;
        // Checked for unknown speeds too, so the raw divisor has to be stored whether or not a
        // rate matches it.
        EXPECT_EQ(s.saved_divisor, c.divisor) << "the divisor, for the line that names it";
        if (c.found == yes) {
            EXPECT_EQ(s.data_bits, c.data) << int(c.lcr);
            EXPECT_EQ(s.parity, c.parity) << int(c.lcr);
            EXPECT_EQ(s.stop_bits, c.stop) << int(c.lcr);
            EXPECT_FALSE(keyboard::host_link.read_key_entry.is_null());
        } else {
            // With an unknown speed the host's key entries must not be hooked up, although its
            // signature was there to be found.
            EXPECT_TRUE(keyboard::host_link.read_key_entry.is_null()) << c.divisor;
        }
        // Reading the divisor means switching the line control register over for a moment, so both
        // it and the divisor are checked for being put back.
        EXPECT_EQ(sim::port(sim::com1_base + 3), c.lcr) << "the line control is as it was";
        EXPECT_EQ(sim::divisor(sim::com1_base), c.divisor);
    }
}

TEST_F(Transfer, EachDetectionTakesEverySettingFromThePort)
{
    // Parity is written only when the port has one: a second detection
    // (the setup form's preview detects on every use) must not keep the first's.
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x1A, 1);
    ASSERT_EQ(transfer::detect_host(), HostFound::found);
    EXPECT_STREQ(transfer::serial_state.baud_text, "115200");
    port_settings(sim::com1_base, 0x03, 96);
    // The second pass goes through find_host_port, not detect_host, so the settings must be reset
    // on the path that only looks for the port as well.
    ASSERT_EQ(transfer::find_host_port(), HostFound::found);
    EXPECT_STREQ(transfer::serial_state.baud_text, "1200");
    EXPECT_EQ(transfer::serial_state.parity, 'N');
    EXPECT_EQ(transfer::serial_state.data_bits, '8');
}

// find_host_port fills serial_state just as detection does, but must leave both key entries null,
// so a caller can look at the port without changing where keys are read.
TEST_F(Transfer, FindingThePortAloneLeavesTheKeysWithTheBios)
{
    sim::place_host('2', sim::host_segment, 0x0200);
    port_settings(sim::com2_base, 0x1A, 2);
    ASSERT_EQ(transfer::find_host_port(), HostFound::found);
    EXPECT_STREQ(transfer::serial_state.baud_text, "57600");
    EXPECT_EQ(transfer::serial_state.port.digit, '2');
    EXPECT_TRUE(keyboard::host_link.read_key_entry.is_null());
    EXPECT_TRUE(keyboard::host_link.peek_key_entry.is_null());
    EXPECT_EQ(sim::divisor(sim::com2_base), 2);
}

TEST_F(Transfer, DetectionHoldsInterruptsOffWhileTheDivisorIsVisible)
{
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 12);
    ASSERT_EQ(transfer::detect_host(), HostFound::found);
    // 0x83 is the line control 0x03 with bit 7 set, which puts the divisor in place of the
    // registers at base and base + 1. An interrupt handler running then would read divisor bytes
    // as data, so both writes must happen with interrupts off, the false in each row.
    const std::vector<sim::PortWrite> expected = {
        {sim::com1_base + 3, 0x83, false},
        {sim::com1_base + 3, 0x03, false},
    };
    EXPECT_EQ(sim::port_writes(), expected);
    EXPECT_TRUE(sim::interrupts_enabled());
}

TEST_F(Transfer, PortChoiceFollowsTheVectorsInOrder)
{
    // Only behind 0Bh: port 2.
    const sim::PlacedHost two = sim::place_host('2', sim::host_segment, 0x0200);
    port_settings(sim::com2_base, 0x1A, 48);
    ASSERT_EQ(transfer::detect_host(), HostFound::found);
    EXPECT_EQ(transfer::serial_state.port.digit, '2');
    EXPECT_EQ(transfer::serial_state.port.base, 0x2F8);
    EXPECT_EQ(transfer::serial_state.saved_vector, two.handler);
    EXPECT_EQ(keyboard::host_link.read_key_entry, two.read_key);
    EXPECT_EQ(keyboard::host_link.peek_key_entry, two.peek_key);

    // Behind both: port 1, tested first.
    fresh();
    // Port 2 is placed first and the two handlers have different offsets, so neither the order of
    // placing nor a mixed-up vector can pass for the right choice.
    sim::place_host('2', sim::host_segment, 0x0200);
    const sim::PlacedHost one = sim::place_host('1', sim::host_segment, 0x0400);
    ASSERT_EQ(transfer::detect_host(), HostFound::found);
    EXPECT_EQ(transfer::serial_state.port.digit, '1');
    EXPECT_EQ(transfer::serial_state.saved_vector, one.handler);

    // A handler whose entry lies below offset 48: the signature wraps round.
    fresh();
    const sim::PlacedHost low = sim::place_host('1', 0x5000, 0x0010);
    // 0x0010 less 48 (0x30) is -0x20, which in 16 bits is 0xFFE0, still in segment 0x5000.
    EXPECT_EQ(low.signature.offset, 0xFFE0);
    EXPECT_EQ(transfer::detect_host(), HostFound::found);
}

TEST_F(Transfer, NoHostMeansNoDetectionAndNoPortTouched)
{
    // The false places a handler that must not be taken for the host. The port write list has to
    // stay empty, so the signature must be settled before any line setting is read.
    sim::place_host('1', sim::host_segment, 0x0100, false);
    EXPECT_EQ(transfer::detect_host(), HostFound::absent);
    EXPECT_TRUE(sim::port_writes().empty());
    EXPECT_TRUE(keyboard::host_link.read_key_entry.is_null());
}

TEST_F(Transfer, AfterDetectionEveryKeyComesThroughTheHost)
{
    const sim::PlacedHost host = sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 96);
    ASSERT_EQ(transfer::detect_host(), HostFound::found);
    sim::push_keys({0x1E61});
    EXPECT_TRUE(keyboard::peek_key().waiting);
    EXPECT_EQ(keyboard::read_key().value, 0x1E61);
    EXPECT_EQ(sim::entry_calls(host.read_key), 1u);
    EXPECT_EQ(sim::entry_calls(host.peek_key), 1u);

    // A host whose entries keep their own keys: the protocol menu runs on
    // them alone, and the BIOS is never asked.
    sim::place_entry(host.read_key, [] { return platform::FarCallResult{0x1C0D, false}; });
    sim::place_entry(host.peek_key, [] { return platform::FarCallResult{0x1C0D, false}; });
    const unsigned bios_reads = sim::keyboard_calls(0x00);
    const unsigned bios_peeks = sim::keyboard_calls(0x01);
    EXPECT_EQ(protocols::choose_protocol(protocols::transfer_menu_help).slot, 0);
    EXPECT_EQ(sim::keyboard_calls(0x00), bios_reads);
    EXPECT_EQ(sim::keyboard_calls(0x01), bios_peeks);
}

// Del clears a slot only in setup mode: in transfer mode's menu it does
// nothing, Y after it is no answer, and the table stays as it is.
TEST_F(Transfer, DelInTheTransferMenuClearsNothing)
{
    strcpy(config::protocol_table[0].name, "Zmodem");
    sim::push_keys({keys::del, 0x1559, keys::enter});
    EXPECT_EQ(protocols::choose_protocol(protocols::transfer_menu_help).slot, 0);
    EXPECT_STREQ(config::protocol_table[0].name, "Zmodem");
    EXPECT_STREQ(config::current_protocol.name, "Zmodem");
    EXPECT_EQ(sim::allocated_blocks(), 0);
}

// mask_and_vector says whether the interrupt mask and the vector must be put back for this value
// of friendly.
struct RestoreCase {
    char friendly;
    bool mask_and_vector;
};

// Every write of the restore is made with interrupts held off, and they come
// back on only once the host's vector is: a byte the driver left in the UART
// raises the port's interrupt as IER or the mask comes back, and it must
// reach the host, not the driver's handler in freed memory.
TEST_F(Transfer, RestoreWritesInItsOrderAndTheFriendlyRuleSkipsMaskAndVector)
{
    for (const RestoreCase c : {RestoreCase{'N', true}, RestoreCase{'Y', false}, RestoreCase{'y', true}}) {
        fresh();
        const sim::PlacedHost host = sim::place_host('2', sim::host_segment, 0x0200);
        port_settings(sim::com2_base, 0x1A, 48);
        sim::set_port(sim::com2_base + 1, 0x05);
        sim::set_port(sim::com2_base + 4, 0x0B);
        sim::set_port(sim::pic_mask_port, 0xE0);
        ASSERT_EQ(transfer::detect_host(), HostFound::found);
        // The child leaves the port at 115200 8N1, IRQ 3 unmasked, the vector elsewhere.
        port_settings(sim::com2_base, 0x03, 1);
        sim::set_port(sim::com2_base + 1, 0x00);
        sim::set_port(sim::pic_mask_port, 0x00);
        platform::far_write16({0x2C, 0}, 0x1234);
        const size_t before = sim::port_writes().size();
        std::vector<bool> host_vector_as_allowed;
        sim::on_interrupts_on([&] { host_vector_as_allowed.push_back(vector_at(0x0B) == host.handler); });

        transfer::serial_state.friendly = c.friendly;
        transfer::restore_port();
        sim::on_interrupts_on(nullptr);

        const std::vector<sim::PortWrite> writes(sim::port_writes().begin() + static_cast<long>(before),
                                                 sim::port_writes().end());
        std::vector<sim::PortWrite> expected = {
            {sim::com2_base + 3, 0x83, false}, {sim::com2_base + 0, 48, false},   {sim::com2_base + 1, 0, false},
            {sim::com2_base + 3, 0x03, false}, {sim::com2_base + 1, 0x05, false}, {sim::com2_base + 4, 0x0B, false},
            {sim::com2_base + 3, 0x1A, false},
        };
        if (c.mask_and_vector) {
            expected.push_back({sim::pic_mask_port, 0xE0, false});
        }
        EXPECT_EQ(writes, expected) << c.friendly;
        EXPECT_EQ(host_vector_as_allowed, std::vector<bool>{c.mask_and_vector}) << c.friendly;
        EXPECT_TRUE(sim::interrupts_enabled()) << c.friendly;
        EXPECT_EQ(sim::divisor(sim::com2_base), 48);
        EXPECT_EQ(vector_at(0x0B) == host.handler, c.mask_and_vector) << c.friendly;
    }
}

}  // namespace
