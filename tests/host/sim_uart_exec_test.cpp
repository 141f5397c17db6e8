// The simulated PC's serial ports, interrupt mask and flag, the resident
// host it can hold, and its DOS exec. The UART's values are what DOSBox 0.74
// gave with serialN=dummy (tests/world_scenarios/host_stub_scenarios.py).
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/host/sim_pc.h"

namespace {

using platform::DosResult;
using platform::FarPtr;
using sim::PortWrite;

// The parent's side of an exec: the program's own objects, as the far
// references of a parameter block must name.
uint8_t tail_buffer[128];
// An FCB has 37 bytes, but the child is given the first 16 of each.
uint8_t fcb1[37];
uint8_t fcb2[37];

class SimUart : public testing_support::SimPc {};

// Each test starts with a parameter block that points at the three file-level buffers; a test
// fills the buffers or changes the block before it calls dos_exec.
class SimExec : public testing_support::SimPc {
protected:
    void SetUp() override
    {
        // The base goes first: it resets the sim and mounts C:, where the tests then write the
        // programs to run.
        SimPc::SetUp();
        // The buffers outlive a test, so what an earlier one wrote is cleared here.
        memset(tail_buffer, 0, sizeof tail_buffer);
        memset(fcb1, 0, sizeof fcb1);
        memset(fcb2, 0, sizeof fcb2);
        block = platform::ExecParameterBlock{};
        block.command_tail = platform::far_of(tail_buffer);
        block.fcb1 = platform::far_of(fcb1);
        block.fcb2 = platform::far_of(fcb2);
    }

    platform::ExecParameterBlock block;
};

// One port access of a scripted sequence. The order matters, since an earlier write can change
// which register a later access reaches.
struct Step {
    bool write = false;
    uint16_t port = 0;
    uint8_t value = 0;  // written, or what the read must give
};

Step out(uint16_t port, uint8_t value)
{
    return Step{true, port, value};
}

// The direction is the processor's: this one reads the port and expects the value, while out()
// writes it.
Step in(uint16_t port, uint8_t value)
{
    return Step{false, port, value};
}

// Checks one port as the reset leaves it, by offsets from its base. Writing 0x83 to the line
// control register sets DLAB, so base and base + 1 then read as the divisor, 0x000C or 12. Writing
// 0x03 clears DLAB again, and base + 1 is the interrupt enable register once more.
std::vector<Step> power_on(uint16_t base)
{
    return {in(base + 3, 0x03), out(base + 3, 0x83), in(base, 0x0C),     in(base + 1, 0x00), out(base + 3, 0x03),
            in(base + 1, 0x00), in(base + 4, 0x00),  in(base + 5, 0x60), in(base + 7, 0xFF)};
}

TEST_F(SimUart, RegistersReadBackAsInDosbox)
{
    // REGISTER_STEPS of host_stub_scenarios.py, which checks them in DOSBox.
    std::vector<Step> steps = power_on(0x3F8);
    const std::vector<Step> com2 = power_on(0x2F8);
    steps.insert(steps.end(), com2.begin(), com2.end());
    // The divisor goes in as 0x30 and 0x01 while DLAB is set. Registers with fewer than eight bits
    // drop the rest: 0xFF reads back as 0x0F from the interrupt enable register and as 0x1F from
    // the modem control register. The line status ignores the write of 0x00, and the scratch
    // register keeps 0x5A. The 0x41 sent with DLAB clear must leave the divisor's low byte at
    // 0x30, which the next read with DLAB set shows.
    const std::vector<Step> rest = {
        in(0x21, 0xF8),   out(0x3FB, 0x80), out(0x3F8, 0x30), out(0x3F9, 0x01), out(0x3FB, 0x1A), in(0x3FB, 0x1A),
        out(0x3F9, 0xFF), in(0x3F9, 0x0F),  out(0x3FC, 0xFF), in(0x3FC, 0x1F),  out(0x3FC, 0x0B), in(0x3FC, 0x0B),
        out(0x3FD, 0x00), in(0x3FD, 0x60),  out(0x3FF, 0x5A), in(0x3FF, 0x5A),  out(0x3F8, 0x41), out(0x3FB, 0x9A),
        in(0x3F8, 0x30),  in(0x3F9, 0x01),  in(0x3FB, 0x9A),  out(0x3FB, 0x1A), in(0x3F9, 0x0F),  out(0x3F9, 0x00),
        out(0x21, 0xB8),  in(0x21, 0xB8),   out(0x21, 0xF8),
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.write) {
            platform::port_out(s.port, s.value);
        } else {
            EXPECT_EQ(platform::port_in(s.port), s.value) << "step " << i << ", port " << std::hex << s.port;
        }
    }
    // COM1 has the divisor the steps wrote, high byte 0x01 and low byte 0x30. COM2 was read and
    // had its DLAB switched, which leaves its divisor at 12.
    EXPECT_EQ(sim::divisor(sim::com1_base), 0x0130);
    EXPECT_EQ(sim::divisor(sim::com2_base), 12);
}

TEST_F(SimUart, RecordsTheProgramsWritesWithTheInterruptFlag)
{
    // The flag is stored with each write as it stood at that moment, so the four writes up to
    // interrupts_on() are expected with false and the two after it with true.
    platform::interrupts_off();
    platform::port_out(0x3FB, 0x83);
    platform::port_out(0x3F8, 0x01);
    platform::port_out(0x3F9, 0x00);
    platform::port_out(0x3FB, 0x03);
    EXPECT_FALSE(sim::interrupts_enabled());
    platform::interrupts_on();
    platform::port_out(0x21, 0xE8);
    platform::port_out(0x300, 0x42);
    // Neither the test's hand on the hardware nor reads are the program's writes.
    sim::set_port(0x2FB, 0x1A);
    sim::set_divisor(sim::com2_base, 48);
    platform::port_in(0x3F8);

    const std::vector<PortWrite> want = {
        {0x3FB, 0x83, false}, {0x3F8, 0x01, false}, {0x3F9, 0x00, false},
        {0x3FB, 0x03, false}, {0x21, 0xE8, true},   {0x300, 0x42, true},
    };
    EXPECT_EQ(sim::port_writes(), want);
    EXPECT_EQ(sim::divisor(sim::com1_base), 1);
    EXPECT_EQ(platform::port_in(0x21), 0xE8);
    // No UART or mask register answers at 0x300; such a port gives back the byte last written to
    // it.
    EXPECT_EQ(platform::port_in(0x300), 0x42);
    EXPECT_EQ(platform::port_in(0x2FB), 0x1A);
    EXPECT_EQ(sim::divisor(sim::com2_base), 48);
}

TEST_F(SimUart, TestsSetWhatTheProgramCannotWrite)
{
    sim::set_port(0x2F8, 0x41);  // received
    sim::set_port(0x2FA, 0xC2);
    sim::set_port(0x2FD, 0x61);
    sim::set_port(0x2FE, 0xB0);
    // The test's own access goes through the same register widths as the program's, as the value
    // read back below shows.
    sim::set_port(0x2F9, 0xFF);
    EXPECT_EQ(sim::port(0x2F8), 0x41);
    EXPECT_EQ(sim::port(0x2FA), 0xC2);
    EXPECT_EQ(sim::port(0x2FD), 0x61);
    EXPECT_EQ(sim::port(0x2FE), 0xB0);
    EXPECT_EQ(sim::port(0x2F9), 0x0F);  // IER still has only 4 bits
    // With DLAB set, +0 and +1 are the divisor for the test as well.
    sim::set_port(0x2FB, 0x80);
    sim::set_port(0x2F8, 0x60);
    sim::set_port(0x2F9, 0x00);
    EXPECT_EQ(sim::divisor(sim::com2_base), 0x60);
    sim::set_port(0x2FB, 0x03);
    // Clearing DLAB uncovers the received byte again; the 0x60 written at the same port went into
    // the divisor.
    EXPECT_EQ(sim::port(0x2F8), 0x41);
    // A program's writes cannot reach them.
    platform::port_out(0x2FA, 0x07);
    platform::port_out(0x2FD, 0x00);
    platform::port_out(0x2FE, 0x00);
    // At offset 0 a write goes to the transmitter and a read comes from the receiver, so the 0x41
    // received earlier stays.
    platform::port_out(0x2F8, 0x55);
    EXPECT_EQ(sim::port(0x2FA), 0xC2);
    EXPECT_EQ(sim::port(0x2FD), 0x61);
    EXPECT_EQ(sim::port(0x2FE), 0xB0);
    EXPECT_EQ(sim::port(0x2F8), 0x41);
}

TEST_F(SimUart, ResetBringsThePowerOnStateBack)
{
    platform::interrupts_off();
    platform::port_out(0x3FB, 0x1A);
    platform::port_out(0x21, 0x00);
    sim::set_divisor(sim::com1_base, 1);
    // Called a second time, after the fixture's own reset, so that flag, write record, registers,
    // mask and divisor all have something to lose.
    sim::reset();
    EXPECT_TRUE(sim::interrupts_enabled());
    EXPECT_TRUE(sim::port_writes().empty());
    EXPECT_EQ(sim::port(0x3FB), 0x03);
    EXPECT_EQ(sim::port(0x21), 0xF8);
    EXPECT_EQ(sim::divisor(sim::com1_base), 12);
}

TEST_F(SimUart, PlacesTheHostOnEitherPort)
{
    struct Case {
        char digit;
        uint8_t vector;
        uint8_t other;
    };
    // COM1 interrupts through vector 0x0C and COM2 through 0x0B. The reset in each round takes the
    // previous host's vector away, or the check that the other vector is null would fail on the
    // second case.
    for (const Case c : {Case{'1', 0x0C, 0x0B}, Case{'2', 0x0B, 0x0C}}) {
        sim::reset();
        const sim::PlacedHost host = sim::place_host(c.digit, sim::host_segment, 0x0200);
        EXPECT_EQ(platform::dos_get_vector(c.vector), (FarPtr{0x0200, sim::host_segment})) << c.digit;
        EXPECT_TRUE(platform::dos_get_vector(c.other).is_null()) << c.digit;
        // The 48 bytes of the signature end right where the handler begins. The read entry lies 56
        // bytes before the handler and the peek entry 52, that is 8 and 4 bytes before the
        // signature.
        const uint8_t* before = sim::memory() + sim::host_segment * 16 + 0x0200 - 48;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(before), 48), sim::host_signature) << c.digit;
        EXPECT_EQ(host.read_key, (FarPtr{0x0200 - 56, sim::host_segment}));
        EXPECT_EQ(host.peek_key, (FarPtr{0x0200 - 52, sim::host_segment}));
    }
}

TEST_F(SimUart, HostSignatureWrapsRoundTheSegment)
{
    // With the handler at offset 0x0010 the signature would start at -32, which in 16 bits is
    // 0xFFE0; the read entry at -40 becomes 0xFFD8.
    const sim::PlacedHost host = sim::place_host('1', sim::host_segment, 0x0010);
    EXPECT_EQ(host.signature, (FarPtr{0xFFE0, sim::host_segment}));
    EXPECT_EQ(host.read_key, (FarPtr{0xFFD8, sim::host_segment}));
    std::string seen;
    for (uint16_t i = 0; i < 48; ++i) {
        // The offset wraps in 16 bits as it advances: 0xFFE0 plus 32 is 0, in the same segment.
        seen += static_cast<char>(platform::far_read8(host.signature.plus(i)));
    }
    EXPECT_EQ(seen, sim::host_signature);
    // Byte 32 is at offset 0, not past the segment's end.
    EXPECT_EQ(sim::memory()[sim::host_segment * 16], sim::host_signature[32]);
    // The linear address just past the segment, where the signature would run on without the wrap,
    // must be untouched.
    EXPECT_EQ(sim::memory()[sim::host_segment * 16 + 0x10000], 0);
}

TEST_F(SimUart, HostEntriesReadAndPeekLikeInt16)
{
    const sim::PlacedHost host = sim::place_host('2', sim::host_segment, 0x0100);
    sim::push_keys({0x1E61, 0x011B});

    platform::FarCallResult r = platform::far_call(host.peek_key);
    EXPECT_EQ(r.ax, 0x1E61);
    EXPECT_FALSE(r.zero_flag);
    EXPECT_EQ(platform::far_call(host.read_key).ax, 0x1E61);
    EXPECT_EQ(platform::far_call(host.peek_key).ax, 0x011B);
    EXPECT_EQ(platform::far_call(host.read_key).ax, 0x011B);
    EXPECT_TRUE(platform::far_call(host.peek_key).zero_flag);
    // The read that finds no key throws but still counts, which makes three reads with the two
    // that succeeded.
    EXPECT_THROW(platform::far_call(host.read_key), sim::OutOfKeys);

    EXPECT_EQ(sim::entry_calls(host.peek_key), 3u);
    EXPECT_EQ(sim::entry_calls(host.read_key), 3u);
    // The entries go through the keyboard BIOS, so each peek also counts as function 01h and each
    // read as 00h.
    EXPECT_EQ(sim::keyboard_calls(0x01), 3u);
    EXPECT_EQ(sim::keyboard_calls(0x00), 3u);
}

TEST_F(SimUart, BadHostSignatureIsWrongInItsLastByteAndHasNoEntries)
{
    const sim::PlacedHost host = sim::place_host('1', sim::host_segment, 0x0100, false);
    const uint8_t* at = sim::memory() + sim::host_segment * 16 + 0x0100 - 48;
    const std::string placed(reinterpret_cast<const char*>(at), 48);
    EXPECT_EQ(placed.substr(0, 47), sim::host_signature.substr(0, 47));
    EXPECT_NE(placed[47], sim::host_signature[47]);
    EXPECT_EQ(platform::dos_get_vector(0x0C), host.handler);
    // The vector is set as for a good host, but no behaviour is placed at the entry, so the call
    // ends the process. The death test runs it in a child process and matches the message.
    EXPECT_DEATH(platform::far_call(host.peek_key), "far call into an entry the sim does not know");
}

TEST_F(SimExec, LooksTheProgramUpOnTheDrivesAndRecordsEveryAttempt)
{
    write_file("C:\\DRIVER.COM", "x");
    write_file("C:\\BIN\\DRIVER.EXE", "x");
    unsigned runs = 0;
    sim::set_child([&runs](const sim::ChildRun&) {
        ++runs;
        return uint8_t{0};
    });
    struct Case {
        const char* program;
        uint16_t error;
    };
    // The name is taken as given, without an extension being added, and in either case of letters:
    // DRIVER fails with 2 while driver.com runs. A path without a leading backslash starts from
    // the current directory, here the root. A missing folder gives 3 and not 2.
    const Case cases[] = {
        {"DRIVER", 0x02},          {"driver.com", 0x00},
        {"C:\\BIN\\DRIVER", 0x02}, {"C:\\BIN\\DRIVER.COM", 0x02},
        {"BIN\\DRIVER.EXE", 0x00}, {"C:\\NOWHERE\\DRIVER.COM", 0x03},
    };
    std::vector<sim::ExecAttempt> want;
    for (const Case& c : cases) {
        const DosResult result = platform::dos_exec(c.program, block);
        EXPECT_EQ(result.error, c.error) << c.program;
        want.push_back(sim::ExecAttempt{c.program, c.error, 0, {}});
    }
    // Two of the six names lead to a file, and the child runs for those alone, though all six
    // attempts are recorded.
    EXPECT_EQ(runs, 2u);
    ASSERT_EQ(sim::exec_attempts().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(sim::exec_attempts()[i].program, want[i].program);
        EXPECT_EQ(sim::exec_attempts()[i].error, want[i].error) << want[i].program;
    }
    EXPECT_EQ(sim::open_handles(), 0);
}

TEST_F(SimExec, InjectedFailureIsRecordedAndRunsNoChild)
{
    write_file("C:\\DRIVER.COM", "x");
    bool ran = false;
    sim::set_child([&ran](const sim::ChildRun&) {
        ran = true;
        return uint8_t{0};
    });
    // Makes the next call of DOS function 4Bh fail with error 8, though the file is there. The
    // failure is used up by that one call, so the second exec runs the child.
    sim::fail_call(0x4B, 0x08);
    EXPECT_EQ(platform::dos_exec("DRIVER.COM", block).error, 0x08);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(platform::dos_exec("DRIVER.COM", block).ok());
    EXPECT_TRUE(ran);
    ASSERT_EQ(sim::exec_attempts().size(), 2u);
    EXPECT_EQ(sim::exec_attempts()[0].error, 0x08);
    EXPECT_EQ(sim::exec_attempts()[1].error, 0);
}

TEST_F(SimExec, ChildGetsTheTailAndFcbsAsDosCopiesThem)
{
    write_file("C:\\DRIVER.COM", "x");
    const std::string text = " /S COM2 ALPHA.TXT";
    // The count byte, the text and a CR: 18 characters of text make 20 bytes, and the count is
    // 0x12.
    const std::string tail = sim::command_tail_bytes(text);
    memcpy(tail_buffer, tail.data(), tail.size());
    tail_buffer[tail.size()] = 'J';  // past the CR: not the child's
    // The two blocks get different ranges, 0x40 to 0x64 and 0x80 to 0xA4, so that a swapped
    // reference or a wrong length would show.
    for (uint8_t i = 0; i < sizeof fcb1; ++i) {
        fcb1[i] = static_cast<uint8_t>(0x40 + i);
        fcb2[i] = static_cast<uint8_t>(0x80 + i);
    }
    block.environment_segment = 0x1234;
    sim::ChildRun seen;
    // Copies the run out, so that it can be checked after dos_exec has returned.
    sim::set_child([&seen](const sim::ChildRun& run) {
        seen = run;
        return uint8_t{7};
    });

    EXPECT_TRUE(platform::dos_exec("DRIVER.COM", block).ok());
    EXPECT_EQ(seen.program, "DRIVER.COM");
    EXPECT_EQ(seen.tail, std::string("\x12", 1) + text + "\r");
    EXPECT_EQ(seen.fcb1, std::string(reinterpret_cast<const char*>(fcb1), 16));
    EXPECT_EQ(seen.fcb2, std::string(reinterpret_cast<const char*>(fcb2), 16));
    EXPECT_EQ(seen.environment_segment, 0x1234);
    EXPECT_EQ(sim::exec_attempts().back().exit_code, 7);

    // A tail without its CR is seen as it stands.
    tail_buffer[tail.size() - 1] = ' ';
    static_cast<void>(platform::dos_exec("DRIVER.COM", block));
    EXPECT_EQ(seen.tail.back(), ' ');

    // Null references, as DOSBox treats them: an empty tail, blank FCBs.
    block.command_tail = FarPtr{};
    block.fcb1 = FarPtr{};
    block.fcb2 = FarPtr{};
    static_cast<void>(platform::dos_exec("DRIVER.COM", block));
    // The empty tail still has its form, a count of 0 followed by the CR.
    EXPECT_EQ(seen.tail, std::string("\0\r", 2));
    EXPECT_EQ(seen.fcb1, std::string(16, '\0'));
    EXPECT_EQ(seen.fcb2, std::string(16, '\0'));
}

TEST_F(SimExec, WhatTheChildChangesStaysChanged)
{
    write_file("C:\\DRIVER.COM", "x");
    sim::place_host('1', sim::host_segment, 0x0100);
    platform::port_out(0x3FB, 0x1A);
    // Stands for a driver that programs the same port and takes over the vector. It writes just
    // the low divisor byte; the high one is still 0 from the reset, so the divisor becomes 1.
    sim::set_child([](const sim::ChildRun&) {
        platform::port_out(0x3FB, 0x83);
        platform::port_out(0x3F8, 0x01);
        platform::port_out(0x3FB, 0x03);
        platform::dos_set_vector(0x0C, FarPtr{0x1060, 0xF000});
        return uint8_t{0};
    });
    platform::interrupts_off();

    EXPECT_TRUE(platform::dos_exec("DRIVER.COM", block).ok());
    // The parent had switched interrupts off, but they are on while the child runs and stay on
    // after it returns.
    EXPECT_TRUE(sim::interrupts_enabled());
    EXPECT_EQ(platform::port_in(0x3FB), 0x03);
    EXPECT_EQ(sim::divisor(sim::com1_base), 1);
    EXPECT_EQ(platform::dos_get_vector(0x0C), (FarPtr{0x1060, 0xF000}));
    // The child's writes come after the parent's, with interrupts on.
    ASSERT_EQ(sim::port_writes().size(), 4u);
    EXPECT_EQ(sim::port_writes()[1], (PortWrite{0x3FB, 0x83, true}));
}

}  // namespace
