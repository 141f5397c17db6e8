// Running a command line as a child on the sim: the name tried, the tail
// and FCBs the child receives, and the vectors while it runs and after.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "launch/run_command.h"
#include "platform/sim/sim.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"
#include "tests/host/transfer_support.h"

namespace {

using namespace keys;
using platform::FarPtr;
using testing_support::ScreenPc;
using testing_support::vector_at;

void put_nothing_back() {}

class Launch : public ScreenPc {
protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        make_directory("C:\\UTIL");
        children.clear();
        sim::set_child([this](const sim::ChildRun& run) {
            children.push_back(run);
            during_24 = vector_at(0x24);
            during_23 = vector_at(0x23);
            during_22 = vector_at(0x22);
            return uint8_t{7};
        });
    }
    static void run(const std::string& text)
    {
        launch::CommandTail line;
        memcpy(line.text, text.data(), text.size());
        line.text[text.size()] = '\r';
        line.count = static_cast<uint8_t>(text.size());
        static_cast<void>(launch::run_command(line, platform::core_routine<put_nothing_back>));
    }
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
    // Only the .EXE exists, so the bare name and the .COM must both fail before it is reached.
    write_file("C:\\XFER.EXE", "MZ");
    run("XFER 2 SEND C:\\X.ZIP");
    EXPECT_EQ(attempts(), (std::vector<std::string>{"XFER!2", "XFER.COM!2", "XFER.EXE"}));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" 2 SEND C:\\X.ZIP"));
    // clang-format off
    EXPECT_EQ(children[0].fcb1.substr(0, 12), std::string("\0" "2          ", 12));
    EXPECT_EQ(children[0].fcb2.substr(0, 12), std::string("\0" "SEND       ", 12));
    // clang-format on
    EXPECT_EQ(children[0].environment_segment, 0);
}

// A line, the loads it must cause, and the tail left for the child once the name is taken off.
struct SplitCase {
    const char* line;
    std::vector<std::string> attempts;
    std::string tail;
};

TEST_F(Launch, SplittingTheLine)
{
    // The name ends at the first delimiter, which stays in the tail: PROG/X loads PROG with the
    // tail /X. Leading blanks are dropped, and a name that has its extension is tried just once.
    const SplitCase cases[] = {
        {"C:\\UTIL\\XFER.EXE 2 X", {"C:\\UTIL\\XFER.EXE"}, " 2 X"},
        {"PROG/X", {"PROG!2", "PROG.COM"}, "/X"},
        {"   PROG", {"PROG!2", "PROG.COM"}, ""},
        {"PROG;A,B", {"PROG!2", "PROG.COM"}, ";A,B"},
    };
    for (const SplitCase& c : cases) {
        // Each case expects exactly one child and its own list of loads, so nothing of the case
        // before may remain.
        fresh();
        make_directory("C:\\UTIL");
        write_file("C:\\UTIL\\XFER.EXE", "MZ");
        write_file("C:\\PROG.COM", "");
        run(c.line);
        EXPECT_EQ(attempts(), c.attempts) << c.line;
        ASSERT_EQ(children.size(), 1u) << c.line;
        EXPECT_EQ(children[0].tail, sim::command_tail_bytes(c.tail)) << c.line;
        // Without a tail there is nothing to parse, so both FCBs must have drive 0 and a blank
        // name.
        if (c.tail.empty()) {
            EXPECT_EQ(children[0].fcb1.substr(0, 12), std::string("\0           ", 12));
            EXPECT_EQ(children[0].fcb2.substr(0, 12), std::string("\0           ", 12));
        }
    }
}

// Every delimiter, skipped before the name and ending it: the controls at
// both ends of 00h..20h and one between, and the eleven others. The tail
// the child gets starts with the delimiter that ended the name.
TEST_F(Launch, EveryDelimiterEndsTheNameAndStartsTheTail)
{
    const std::string delimiters[] = {
        std::string(1, '\0'), "\x01", "\t", "\x1F", " ", "/", ";", ",", "=", "+", "<", ">", "|", "\"", "[", "]"};
    for (const std::string& d : delimiters) {
        fresh();
        write_file("C:\\PROG.COM", "");
        const std::string line = d + d + "PROG" + d + "X";
        run(line);
        EXPECT_EQ(attempts(), (std::vector<std::string>{"PROG!2", "PROG.COM"})) << int(d[0]);
        ASSERT_EQ(children.size(), 1u) << int(d[0]);
        EXPECT_EQ(children[0].tail, sim::command_tail_bytes(d + "X")) << int(d[0]);
    }
}

// Their neighbours are part of the name: 21h just above the controls, 7Fh,
// and the characters of names and paths.
TEST_F(Launch, NeighboursOfTheDelimitersStayInTheName)
{
    for (const char c : {'!', '\x7F', '-', '#', '(', '{', ':', '\\'}) {
        fresh();
        sim::push_keys({enter});  // for the error box: no such program
        run(std::string("PROG") + c + "X Y");
        ASSERT_FALSE(attempts().empty()) << int(c);
        // Only the first load is compared, as it uses the name just as it was split from the line.
        EXPECT_EQ(sim::exec_attempts().front().program, std::string("PROG") + c + "X") << int(c);
        EXPECT_TRUE(children.empty()) << int(c);
    }
}

TEST_F(Launch, NothingRunsForBlanksOnlyAndADottedNameIsTriedOnce)
{
    run("    ");
    EXPECT_TRUE(sim::exec_attempts().empty());
    // No key was read either, so a blank line brings up no error box to wait in.
    EXPECT_EQ(sim::keyboard_calls(0x00), 0u);

    // From C:\UTIL the name leads to the root. Its only dots are those of the parent directory,
    // yet they count as a dot, so neither .COM nor .EXE is added.
    sim::set_current_directory('C', "UTIL");
    const std::string before = screen_bytes();
    sim::start_key_script({sim::snapshot_marker, enter}, dump_prefix());
    run("..\\XFER 2 X");
    EXPECT_EQ(attempts(), (std::vector<std::string>{"..\\XFER!2"}));
    const testing_support::Snapshot box = snapshot(1);
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(box.text(11, 17, 14), "File not found");
    EXPECT_EQ(box.text(10, 15, 12), "\xDA\xC4 ..\\XFER \xC4") << "the name tried, in the frame";
    // The box must put back the screen it covered.
    EXPECT_EQ(screen_bytes(), before);
}

TEST_F(Launch, VectorsWhileTheChildRunsAndAfter)
{
    write_file("C:\\PROG.COM", "");
    // DOS keeps the vectors a program was started with in its PSP, Ctrl-Break at 0Eh and critical
    // error at 12h, with the offset before the segment. The values set here read as 2222:1111 and
    // 4444:3333.
    uint8_t* psp = sim::memory() + sim::psp_segment * 16;
    psp[0x0E] = 0x11;  // Ctrl-Break as this program was started: 2222:1111... low bytes
    psp[0x0F] = 0x11;
    psp[0x10] = 0x22;
    psp[0x11] = 0x22;
    psp[0x12] = 0x33;
    psp[0x13] = 0x33;
    psp[0x14] = 0x44;
    psp[0x15] = 0x44;
    // Three values that differ from each other and from those in the PSP, so the checks can tell
    // which one was put back and where.
    platform::dos_set_vector(0x24, FarPtr{0x0024, 0x0070});
    platform::dos_set_vector(0x23, FarPtr{0x0023, 0x0070});
    platform::dos_set_vector(0x22, FarPtr{0x0022, 0x0070});
    const FarPtr dta = platform::dos_get_dta();

    run("PROG.COM");

    // The child gets the Ctrl-Break handler from the PSP, not the one in force just before the
    // run.
    EXPECT_EQ(during_23, (FarPtr{0x1111, 0x2222}));
    EXPECT_EQ(during_22, platform::exec_return_point());
    // While the child runs, critical errors go to a handler in this program's own code segment.
    EXPECT_EQ(during_24.segment, sim::program_code_segment);
    // The filter passes the child's errors to the handler this program
    // started with, its own load's to the handler in force before.
    EXPECT_EQ(sim::critical_error_target(0x1234), (FarPtr{0x3333, 0x4444}));
    EXPECT_EQ(sim::critical_error_target(sim::program_code_segment), (FarPtr{0x0024, 0x0070}));
    EXPECT_EQ(vector_at(0x24), (FarPtr{0x0024, 0x0070}));
    EXPECT_EQ(vector_at(0x23), (FarPtr{0x0023, 0x0070}));
    EXPECT_EQ(vector_at(0x22), (FarPtr{0x0022, 0x0070}));
    // The disk transfer address must be the same after the run as before it.
    EXPECT_EQ(platform::dos_get_dta(), dta);
    EXPECT_TRUE(sim::interrupts_enabled());
}

TEST_F(Launch, ANameLongerThanAnyDosPathGetsPathNotFoundWithoutALoad)
{
    const std::string longest(123, 'N');  // with ".COM" and the NUL, DOS's 128
    const std::string before = screen_bytes();
    // One marker and one Enter for each of the two runs, as each ends in an error box.
    sim::start_key_script({sim::snapshot_marker, enter, sim::snapshot_marker, enter}, dump_prefix());
    // One N more makes 124 characters, and with .COM and the NUL 129, so the name is refused
    // before the first load.
    run(longest + "N 2 X");
    EXPECT_TRUE(sim::exec_attempts().empty());
    const testing_support::Snapshot refused = snapshot(1);
    ASSERT_TRUE(refused.taken());
    EXPECT_EQ(refused.text(11, 17, 14), "Path not found");
    EXPECT_EQ(screen_bytes(), before);

    // Its end stands in the frame, as the box cuts any long name.
    EXPECT_EQ(refused.text(10, 17, 47), " ..." + std::string(42, 'N') + " ");

    // At 123 characters the name just fits, so all three loads are tried and fail.
    run(longest + " 2 X");
    ASSERT_EQ(sim::exec_attempts().size(), 3u);
    EXPECT_EQ(sim::exec_attempts()[2].program, longest + ".EXE");
    const testing_support::Snapshot tried = snapshot(2);
    ASSERT_TRUE(tried.taken());
    // The frame keeps the last 42 characters of the name: 38 Ns and .EXE.
    EXPECT_EQ(tried.text(10, 17, 47), " ..." + std::string(38, 'N') + ".EXE ") << "the name as tried last";
}

TEST_F(Launch, LinesThatDosCannotPassWholeAreRefused)
{
    launch::CommandTail line;
    // The name PROG is not part of the tail, so the 130 characters of this line leave a tail of
    // 126.
    const std::string tail_126 = "PROG " + std::string(125, 'x');  // the tail: a blank and 125
    memcpy(line.text, tail_126.data(), tail_126.size());
    line.text[tail_126.size()] = '\r';
    line.count = static_cast<uint8_t>(tail_126.size());
    EXPECT_FALSE(launch::fits_dos(line));
    // The last x becomes the carriage return and the count drops by one. The tail is now 125, the
    // longest that passes.
    line.text[tail_126.size() - 1] = '\r';
    line.text[tail_126.size()] = 0;
    line.count = static_cast<uint8_t>(tail_126.size() - 1);
    EXPECT_TRUE(launch::fits_dos(line));
}

}  // namespace
