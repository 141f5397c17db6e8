// Transfer mode on the sim: finding the host, the port's settings, the
// command line a child receives, and the port after the run.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "dialogs/keyboard.h"
#include "launch/run_command.h"
#include "platform/sim/sim.h"
#include "protocols/protocol_menu.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"
#include "transfer/host_link.h"
#include "transfer/transfer_run.h"

namespace {

using namespace keys;
using platform::FarPtr;
using testing_support::ScreenPc;

// Runs transfer mode on a simulated PC and checks each stage by what it leaves behind: detection,
// launching a command line, and putting the serial port back. The Transfer fixture starts with an
// empty serial state and no host link, and Launch records the child programs that start.
// TransferRun joins the two, with a host on port 2 and a child that spoils the port. detect_host
// has to come first in a run, because it saves the divisor, registers and vector that restore_port
// later writes back. The tests compare logs of port writes, exec attempts and key calls, so order
// matters as well as the end state.
FarPtr vector_at(uint8_t vector)
{
    const uint8_t* slot = sim::memory() + vector * 4;
    return FarPtr{static_cast<uint16_t>(slot[0] | slot[1] << 8), static_cast<uint16_t>(slot[2] | slot[3] << 8)};
}

// The serial state and the host link are globals that outlive a test, so the fixture clears them
// itself. Several tests call SetUp again in the middle to begin a fresh case.
class Transfer : public ScreenPc {
protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        transfer::serial_state = transfer::SerialState{};
        dialogs::host_link = dialogs::HostLink{};
        config::load_config();
    }
    void TearDown() override
    {
        // A host link left set would send the key reads of whatever runs next to an entry
        // belonging to this test's PC.
        dialogs::host_link = dialogs::HostLink{};
        ScreenPc::TearDown();
    }
    // Sets the line control register (base + 3) and the divisor straight in the sim. These
    // settings do not appear in sim::port_writes(), so tests can compare that log with exactly
    // what the code under test wrote.
    static void port_settings(uint16_t base, uint8_t lcr, uint16_t divisor)
    {
        sim::set_port(static_cast<uint16_t>(base + 3), lcr);
        sim::set_divisor(base, divisor);
    }
};

// One row of port settings and what detection should make of them. baud is checked even when found
// is false, while data, parity and stop are checked only for a host that is found.
struct DetectCase {
    uint8_t lcr;
    uint16_t divisor;
    bool found;
    const char* baud;
    char data, parity, stop;
};

TEST_F(Transfer, DetectionReadsTheLineSettingsAndTheRate)
{
    // The rate is 115200 / divisor, matched loosely to a known one: 93 gives about 1239 and counts
    // as 1200, and 1152 gives 100 and counts as 110, but 100 gives 1152 and is refused, as is a
    // divisor of 0. In the line control byte, bits 0-1 are the data bits less 5, bit 2 the second
    // stop bit, bit 3 parity on and bit 4 even. So 0x1A is 7E1, and 0x10 is 5N1 because bit 4
    // means nothing without bit 3. Bit 5, set in 0x2B and 0x3B, does not change the letter.
    const DetectCase cases[] = {
        {0x03, 96, true, "1200", '8', 'N', '1'},   {0x03, 93, true, "1200", '8', 'N', '1'},
        {0x1A, 12, true, "9600", '7', 'E', '1'},   {0x0F, 48, true, "2400", '8', 'O', '2'},
        {0x10, 24, true, "4800", '5', 'N', '1'},   {0x2B, 384, true, "300", '8', 'O', '1'},
        {0x3B, 329, true, "350", '8', 'E', '1'},   {0x03, 1047, true, "110", '8', 'N', '1'},
        {0x03, 768, true, "150", '8', 'N', '1'},   {0x03, 1152, true, "110", '8', 'N', '1'},
        {0x03, 1017, true, "110", '8', 'N', '1'},  {0x03, 6, true, "19200", '8', 'N', '1'},
        {0x03, 3, true, "38400", '8', 'N', '1'},   {0x03, 0, false, "1200", '8', 'N', '1'},
        {0x03, 100, false, "1200", '8', 'N', '1'},
    };
    for (const DetectCase& c : cases) {
        // Each row needs a fresh PC, since the serial state and host link filled by one row would
        // otherwise hide a failed detection in the next.
        SetUp();
        sim::place_host('1', sim::host_segment, 0x0100);
        port_settings(sim::com1_base, c.lcr, c.divisor);
        EXPECT_EQ(transfer::detect_host(), c.found) << c.divisor;
        const transfer::SerialState& s = transfer::serial_state;
        EXPECT_STREQ(s.baud_text, c.baud) << c.divisor;
        if (c.found) {
            EXPECT_EQ(s.data_bits, c.data) << int(c.lcr);
            EXPECT_EQ(s.parity, c.parity) << int(c.lcr);
            EXPECT_EQ(s.stop_bits, c.stop) << int(c.lcr);
            EXPECT_EQ(s.saved_divisor, c.divisor);
            EXPECT_FALSE(dialogs::host_link.read_key_entry.is_null());
        } else {
            // A host with an unusable rate is not linked either, so keys go on coming from the
            // BIOS.
            EXPECT_TRUE(dialogs::host_link.read_key_entry.is_null()) << c.divisor;
        }
        // Reading the divisor means switching the register at base + 3 for a moment; a value not
        // put back would leave the host talking to the divisor instead of the data register.
        EXPECT_EQ(sim::port(sim::com1_base + 3), c.lcr) << "the line control is as it was";
        EXPECT_EQ(sim::divisor(sim::com1_base), c.divisor);
        TearDown();
    }
}

TEST_F(Transfer, DetectionHoldsInterruptsOffWhileTheDivisorIsVisible)
{
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 12);
    ASSERT_TRUE(transfer::detect_host());
    // Bit 7 of the line control register puts the divisor in place of the data and interrupt
    // enable registers, hence 0x03 becomes 0x83 and then 0x03 again. The last field is the
    // interrupt state at the write: an interrupt handler running between the two would read the
    // divisor as received data.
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
    ASSERT_TRUE(transfer::detect_host());
    EXPECT_EQ(transfer::serial_state.port_digit, '2');
    EXPECT_EQ(transfer::serial_state.port_base, 0x2F8);
    EXPECT_EQ(transfer::serial_state.saved_vector, two.handler);
    EXPECT_EQ(dialogs::host_link.read_key_entry, two.read_key);
    EXPECT_EQ(dialogs::host_link.peek_key_entry, two.peek_key);

    // Behind both: port 1, tested first.
    SetUp();
    sim::place_host('2', sim::host_segment, 0x0200);
    // Port 2's host is placed first and is still there, so the result depends on the order of
    // testing and not on which host came last.
    const sim::PlacedHost one = sim::place_host('1', sim::host_segment, 0x0400);
    ASSERT_TRUE(transfer::detect_host());
    EXPECT_EQ(transfer::serial_state.port_digit, '1');
    EXPECT_EQ(transfer::serial_state.saved_vector, one.handler);

    // A handler whose entry lies below offset 48: the signature wraps round.
    SetUp();
    // The signature lies 48 bytes before the handler's entry, in 16-bit offsets: 0x0010 - 0x0030 =
    // 0xFFE0, in the same segment. Arithmetic wider than 16 bits would look in the wrong place.
    const sim::PlacedHost low = sim::place_host('1', 0x5000, 0x0010);
    EXPECT_EQ(low.signature.offset, 0xFFE0);
    EXPECT_TRUE(transfer::detect_host());
}

TEST_F(Transfer, NoHostMeansNoDetectionAndNoPortTouched)
{
    // With false as the last argument the handler is not recognised as a host. The empty write log
    // shows that the vectors are judged before any port is touched, so a PC without a host keeps
    // its serial ports undisturbed.
    sim::place_host('1', sim::host_segment, 0x0100, false);
    EXPECT_FALSE(transfer::detect_host());
    EXPECT_TRUE(sim::port_writes().empty());
    EXPECT_TRUE(dialogs::host_link.read_key_entry.is_null());
}

TEST_F(Transfer, AfterDetectionEveryKeyComesThroughTheHost)
{
    const sim::PlacedHost host = sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 96);
    ASSERT_TRUE(transfer::detect_host());
    sim::push_keys({0x1E61});
    EXPECT_TRUE(dialogs::peek_key().waiting);
    EXPECT_EQ(dialogs::read_key().value, 0x1E61);
    EXPECT_EQ(sim::entry_calls(host.read_key), 1u);
    EXPECT_EQ(sim::entry_calls(host.peek_key), 1u);

    // A host whose entries keep their own keys: the protocol menu runs on
    // them alone, and the BIOS is never asked.
    sim::place_entry(host.read_key, [] { return platform::FarCallResult{0x1C0D, false}; });
    // Both entries answer 0x1C0D, the Enter key, for as long as they are asked, so the menu takes
    // its first slot and returns 0. The BIOS counts are taken beforehand because the keys above
    // may already have added to them.
    sim::place_entry(host.peek_key, [] { return platform::FarCallResult{0x1C0D, false}; });
    const unsigned bios_reads = sim::keyboard_calls(0x00);
    const unsigned bios_peeks = sim::keyboard_calls(0x01);
    EXPECT_EQ(protocols::choose_protocol(protocols::transfer_menu_help), 0);
    EXPECT_EQ(sim::keyboard_calls(0x00), bios_reads);
    EXPECT_EQ(sim::keyboard_calls(0x01), bios_peeks);
}

// The value of the protocol's friendly setting, and whether restore_port should then write back
// the interrupt mask and the vector.
struct RestoreCase {
    char friendly;
    bool mask_and_vector;
};

TEST_F(Transfer, RestoreWritesInItsOrderAndTheFriendlyRuleSkipsMaskAndVector)
{
    // Only a capital 'Y' skips the mask and the vector; the 'y' row fixes that the comparison is
    // case-sensitive.
    for (const RestoreCase c : {RestoreCase{'N', true}, RestoreCase{'Y', false}, RestoreCase{'y', true}}) {
        SetUp();
        const sim::PlacedHost host = sim::place_host('2', sim::host_segment, 0x0200);
        port_settings(sim::com2_base, 0x1A, 48);
        sim::set_port(sim::com2_base + 1, 0x05);
        sim::set_port(sim::com2_base + 4, 0x0B);
        sim::set_port(sim::pic_mask_port, 0xE0);
        ASSERT_TRUE(transfer::detect_host());
        // The child leaves the port at 115200 8N1, IRQ 3 unmasked, the vector elsewhere.
        port_settings(sim::com2_base, 0x03, 1);
        // The registers now differ from what detection saved, so a step missing from the restore
        // shows up in the values as well as in the log.
        sim::set_port(sim::com2_base + 1, 0x00);
        sim::set_port(sim::pic_mask_port, 0x00);
        // Vector 0Bh lies at 0x0B * 4 = 0x2C. Changing its offset word alone is enough to make it
        // differ from the host's handler.
        platform::far_write16({0x2C, 0}, 0x1234);
        // Detection has already written to the port; from this index on the log holds only the
        // restore's writes.
        const size_t before = sim::port_writes().size();

        config::current_protocol.friendly = c.friendly;
        transfer::restore_port();

        const std::vector<sim::PortWrite> writes(sim::port_writes().begin() + static_cast<long>(before),
                                                 sim::port_writes().end());
        // The divisor goes first, with interrupts off: 0x83 is the child's 0x03 with bit 7 set,
        // then come the low byte 48 and the high byte 0. Bit 7 has to be cleared before 0x05 is
        // written, because base + 1 is the high divisor byte while it is set and the interrupt
        // enable register otherwise. The saved line control 0x1A follows with interrupts on again,
        // and the interrupt mask comes last.
        std::vector<sim::PortWrite> expected = {
            {sim::com2_base + 3, 0x83, false}, {sim::com2_base + 0, 48, false},  {sim::com2_base + 1, 0, false},
            {sim::com2_base + 3, 0x03, false}, {sim::com2_base + 1, 0x05, true}, {sim::com2_base + 4, 0x0B, true},
            {sim::com2_base + 3, 0x1A, true},
        };
        if (c.mask_and_vector) {
            expected.push_back({sim::pic_mask_port, 0xE0, true});
        }
        EXPECT_EQ(writes, expected) << c.friendly;
        EXPECT_EQ(sim::divisor(sim::com2_base), 48);
        EXPECT_EQ(vector_at(0x0B) == host.handler, c.mask_and_vector) << c.friendly;
        TearDown();
    }
}

// ---- Running the command line ------------------------------------------------------

class Launch : public ScreenPc {
protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        make_directory("C:\\UTIL");
        children.clear();
        // The callback stands in for the child program. It copies vectors 22h to 24h while the
        // child is running, since run_command puts them back before it returns and a later look
        // would miss them.
        sim::set_child([this](const sim::ChildRun& run) {
            children.push_back(run);
            during_24 = vector_at(0x24);
            during_23 = vector_at(0x23);
            during_22 = vector_at(0x22);
            return uint8_t{7};
        });
    }
    // Builds the line as DOS keeps a command tail: the text, a carriage return, and a count that
    // leaves the return out. The text has to fit line.text with one byte to spare.
    static void run(const std::string& text)
    {
        launch::CommandTail line;
        memcpy(line.text, text.data(), text.size());
        line.text[text.size()] = '\r';
        line.count = static_cast<uint8_t>(text.size());
        launch::run_command(line);
    }
    // Turns the exec log into short strings: a plain name for a program that started, name!error
    // for one that failed. "XFER!2" is thus XFER refused with DOS error 2, file not found.
    static std::vector<std::string> attempts()
    {
        std::vector<std::string> names;
        for (const sim::ExecAttempt& a : sim::exec_attempts()) {
            names.push_back(a.program + (a.error == 0 ? "" : "!" + std::to_string(a.error)));
        }
        return names;
    }
    std::vector<sim::ChildRun> children;
    FarPtr during_24, during_23, during_22;
};

TEST_F(Launch, NameWithoutADotIsTriedAsItIsThenComThenExe)
{
    write_file("C:\\XFER.EXE", "MZ");
    run("XFER 2 SEND C:\\X.ZIP");
    EXPECT_EQ(attempts(), (std::vector<std::string>{"XFER!2", "XFER.COM!2", "XFER.EXE"}));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" 2 SEND C:\\X.ZIP"));
    // An FCB begins with a drive byte, 0 for the default drive, and an 11-character name padded
    // with blanks. The literal is in two pieces because "\02" would be read as one octal escape,
    // and the length 12 is given because the string starts with a zero byte.
    EXPECT_EQ(children[0].fcb1.substr(0, 12), std::string("\0" "2          ", 12));
    EXPECT_EQ(children[0].fcb2.substr(0, 12), std::string("\0" "SEND       ", 12));
    // Segment 0 tells DOS to give the child a copy of the parent's environment.
    EXPECT_EQ(children[0].environment_segment, 0);
}

struct SplitCase {
    const char* line;
    std::vector<std::string> attempts;
    std::string tail;
};

TEST_F(Launch, SplittingTheLine)
{
    write_file("C:\\UTIL\\XFER.EXE", "MZ");
    write_file("C:\\PROG.COM", "");
    // The program name ends at a blank, '/' or ';', and that character stays as the first of the
    // tail: PROG/X runs PROG with "/X". Blanks before the name are dropped.
    const SplitCase cases[] = {
        {"C:\\UTIL\\XFER.EXE 2 X", {"C:\\UTIL\\XFER.EXE"}, " 2 X"},
        {"PROG/X", {"PROG!2", "PROG.COM"}, "/X"},
        {"   PROG", {"PROG!2", "PROG.COM"}, ""},
        {"PROG;A,B", {"PROG!2", "PROG.COM"}, ";A,B"},
    };
    for (const SplitCase& c : cases) {
        SetUp();
        make_directory("C:\\UTIL");
        write_file("C:\\UTIL\\XFER.EXE", "MZ");
        write_file("C:\\PROG.COM", "");
        run(c.line);
        EXPECT_EQ(attempts(), c.attempts) << c.line;
        ASSERT_EQ(children.size(), 1u) << c.line;
        EXPECT_EQ(children[0].tail, sim::command_tail_bytes(c.tail)) << c.line;
        if (c.tail.empty()) {
            EXPECT_EQ(children[0].fcb1.substr(0, 12), std::string("\0           ", 12));
            EXPECT_EQ(children[0].fcb2.substr(0, 12), std::string("\0           ", 12));
        }
        TearDown();
    }
}

TEST_F(Launch, NothingRunsForBlanksOnlyAndADottedNameIsTriedOnce)
{
    run("    ");
    // No attempt and no key read: a blank line returns without even an error box.
    EXPECT_TRUE(sim::exec_attempts().empty());
    EXPECT_EQ(sim::keyboard_calls(0x00), 0u);

    sim::set_current_directory('C', "UTIL");
    const std::string before = screen_bytes();
    // The marker comes before Enter, so the snapshot is taken while the error box is still up;
    // Enter then closes it.
    sim::start_key_script({sim::snapshot_marker, enter}, dump_prefix());
    run("..\\XFER 2 X");
    EXPECT_EQ(attempts(), (std::vector<std::string>{"..\\XFER!2"}));
    const testing_support::Snapshot box = snapshot(1);
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(box.text(11, 17, 14), "File not found");
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(Launch, VectorsWhileTheChildRunsAndAfter)
{
    write_file("C:\\PROG.COM", "");
    // DOS stores the vectors a program was started with in its PSP: 23h at offset 0x0E and 24h at
    // 0x12, offset word first. The values here differ from the vectors set below, so the checks
    // can tell which source was used.
    uint8_t* psp = sim::memory() + sim::psp_segment * 16;
    psp[0x0E] = 0x11;  // Ctrl-Break as this program was started: 2222:1111... low bytes
    psp[0x0F] = 0x11;
    psp[0x10] = 0x22;
    psp[0x11] = 0x22;
    psp[0x12] = 0x33;
    psp[0x13] = 0x33;
    psp[0x14] = 0x44;
    psp[0x15] = 0x44;
    platform::dos_set_vector(0x24, FarPtr{0x0024, 0x0070});
    platform::dos_set_vector(0x23, FarPtr{0x0023, 0x0070});
    platform::dos_set_vector(0x22, FarPtr{0x0022, 0x0070});
    const FarPtr dta = platform::dos_get_dta();

    run("PROG.COM");

    // Ctrl-Break goes to the handler from the PSP, not to the 0070:0023 in force when run_command
    // was called.
    EXPECT_EQ(during_23, (FarPtr{0x1111, 0x2222}));
    EXPECT_EQ(during_22, platform::exec_return_point());
    EXPECT_EQ(during_24.segment, sim::program_code_segment);
    // The filter passes the child's errors to the handler this program
    // started with, its own load's to the handler in force before.
    EXPECT_EQ(sim::critical_error_target(0x1234), (FarPtr{0x3333, 0x4444}));
    EXPECT_EQ(sim::critical_error_target(sim::program_code_segment), (FarPtr{0x0024, 0x0070}));
    // All three vectors must be back afterwards, or a later critical error or Ctrl-Break would go
    // where only the child's run needed it.
    EXPECT_EQ(vector_at(0x24), (FarPtr{0x0024, 0x0070}));
    EXPECT_EQ(vector_at(0x23), (FarPtr{0x0023, 0x0070}));
    EXPECT_EQ(vector_at(0x22), (FarPtr{0x0022, 0x0070}));
    EXPECT_EQ(platform::dos_get_dta(), dta);
    EXPECT_TRUE(sim::interrupts_enabled());
}

TEST_F(Launch, LinesThatDosCannotPassWholeAreRefused)
{
    launch::CommandTail line;
    // The two sides of the limit: a tail of 126 characters, in a line of 130, is refused; with the
    // last x replaced by the return, 125 characters in a line of 129 are accepted.
    const std::string tail_126 = "PROG " + std::string(125, 'x');  // the tail: a blank and 125
    memcpy(line.text, tail_126.data(), tail_126.size());
    line.text[tail_126.size()] = '\r';
    line.count = static_cast<uint8_t>(tail_126.size());
    EXPECT_FALSE(launch::fits_dos(line));
    line.text[tail_126.size() - 1] = '\r';
    line.text[tail_126.size()] = 0;
    line.count = static_cast<uint8_t>(tail_126.size() - 1);
    EXPECT_TRUE(launch::fits_dos(line));
}

// ---- A whole run -----------------------------------------------------------------------

class TransferRun : public Transfer {
protected:
    // Host and port settings come after Transfer::SetUp, which starts the PC afresh. The port
    // stands at 2400 7E1 (divisor 48, 0x1A), and the child changes both values, so finding them
    // again after a run proves the restore.
    void SetUp() override
    {
        Transfer::SetUp();
        make_directory("C:\\COMM");
        sim::set_current_directory('C', "COMM");
        children.clear();
        sim::set_child([this](const sim::ChildRun& run) {
            children.push_back(run);
            sim::set_divisor(sim::com2_base, 1);  // the driver leaves the port as it likes
            sim::set_port(sim::com2_base + 3, 0x03);
            return uint8_t{0};
        });
        placed = sim::place_host('2', sim::host_segment, 0x0200);
        port_settings(sim::com2_base, 0x1A, 48);
    }
    // Fills the first protocol's send command. Call it after SetUp, which loads the configuration
    // anew.
    static void define_slot_a(const char* send, char global = 'Y')
    {
        strcpy(config::protocol_table[0].name, "Test");
        strcpy(config::protocol_table[0].send.command, send);
        config::protocol_table[0].send.global_allowed = global;
    }
    std::vector<sim::ChildRun> children;
    sim::PlacedHost placed;
};

TEST_F(TransferRun, UploadRunsTheExpandedCommandAndRestoresThePort)
{
    write_file("C:\\COMM\\XFER.EXE", "MZ");
    define_slot_a("XFER %C %B %D%P%S");
    sim::push_keys({enter});  // slot A
    transfer::run_upload();
    ASSERT_EQ(children.size(), 1u);
    // The host's settings reach the command line: %C is the port digit 2, %B the rate 2400, and
    // %D%P%S join up to 7E1.
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" 2 2400 7E1"));
    EXPECT_EQ(children[0].fcb1.substr(0, 12), std::string("\0" "2          ", 12));
    EXPECT_EQ(sim::divisor(sim::com2_base), 48);
    EXPECT_EQ(sim::port(sim::com2_base + 3), 0x1A);
    EXPECT_EQ(sim::entry_calls(placed.read_key), 1u);
}

TEST_F(TransferRun, EarlyWaysOutRunNothingAndLeaveThePort)
{
    write_file("C:\\COMM\\XFER.EXE", "MZ");
    define_slot_a("XFER %C");
    sim::push_keys({esc});
    // Taken before run_upload because detection is part of the run and makes two writes, bit 7 on
    // and off again. Esc at the menu must add nothing to them.
    const size_t writes_before = sim::port_writes().size();
    transfer::run_upload();
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(sim::port_writes().size(), writes_before + 2);  // only detection's own LCR writes

    SetUp();
    define_slot_a("");
    sim::push_keys({enter});
    transfer::run_download();
    EXPECT_TRUE(children.empty());
}

TEST_F(TransferRun, MissingProgramShowsOneBoxAndStillRestores)
{
    define_slot_a("NOPE %B");
    sim::push_keys({enter, enter});  // slot A, then the box's key
    transfer::run_upload();
    // NOPE, NOPE.COM and NOPE.EXE are three attempts but one failure to report: the two key reads
    // below are the menu's and a single box's.
    EXPECT_EQ(sim::exec_attempts().size(), 3u);
    EXPECT_EQ(sim::divisor(sim::com2_base), 48);
    EXPECT_EQ(sim::keyboard_calls(0x00), 2u);
}

TEST_F(TransferRun, ConfigurationDirectoryIsTheFilesOrTheCurrentOne)
{
    write_file("C:\\COMM\\XFER.EXE", "MZ");
    define_slot_a("XFER %X");
    sim::push_keys({enter});
    transfer::run_upload();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" C:\\COMM\\"));

    // Found along PATH in C:\TOOLS.
    SetUp();
    write_file("C:\\COMM\\XFER.EXE", "MZ");
    config::config_path = "C:\\TOOLS\\BRINDEXT.DAT";
    define_slot_a("XFER %X");
    sim::push_keys({enter});
    transfer::run_upload();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" C:\\TOOLS\\"));
}

}  // namespace
