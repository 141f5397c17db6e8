// Start-up: the options read from the command tail, and the memory shrink.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "app/startup.h"
#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "process/process.h"
#include "tests/host/keys.h"
#include "tests/host/transfer_support.h"

namespace {

using app::Mode;

// One command tail and the options that must come out of it. Because help defaults to false, only
// the rows that ask for help spell it out.
struct TailCase {
    const char* tail;
    bool mono;
    Mode mode;
    bool help = false;
};

// The mode comes from the character right behind the first slash, so " /X /D" stays in setup
// although /D follows. /B and /? count behind any slash: "X/?/B" sets both, while in "/UB" the B
// follows a letter and mono stays off. Letters must be upper case, and "/ ?" fails because a space
// separates the pair.
constexpr TailCase tail_cases[] = {
    {"", false, Mode::setup},
    {"/B /U", true, Mode::setup},  // the first slash decides the mode
    {"/U /B", true, Mode::upload},
    {"/U/B", true, Mode::upload},
    {"/u", false, Mode::setup},
    {"/d", false, Mode::setup},
    {"/b", false, Mode::setup},
    {"X/B", true, Mode::setup},
    {"/UB", false, Mode::upload},
    {"/D", false, Mode::download},
    {"   ", false, Mode::setup},
    {"NOSLASH", false, Mode::setup},
    {"/", false, Mode::setup},
    {" /X /D", false, Mode::setup},
    {"  /D /B", true, Mode::download},
    {"/?", false, Mode::setup, true},
    {"/U /?", false, Mode::upload, true},  // /? anywhere, as /B
    {"X/?/B", true, Mode::setup, true},
    {"/ ?", false, Mode::setup},
    {"?/", false, Mode::setup},
};

TEST(Options, ReadFromTheCommandTail)
{
    for (const TailCase& c : tail_cases) {
        sim::reset();
        sim::set_command_tail(c.tail);
        const app::Options options = app::read_options(sim::psp_segment);
        EXPECT_EQ(options.mono_requested, c.mono) << "tail \"" << c.tail << "\"";
        EXPECT_EQ(options.mode, c.mode) << "tail \"" << c.tail << "\"";
        EXPECT_EQ(options.help_requested, c.help) << "tail \"" << c.tail << "\"";
    }
}

TEST(Options, TailWithoutCarriageReturnStopsAtThePspEnd)
{
    sim::reset();
    sim::set_command_tail("");
    // Offset 80h holds the tail's length. With 127 the tail covers 81h to FFh, the last byte of
    // the 256-byte PSP, and the fill below leaves no carriage return to end it earlier.
    sim::memory()[sim::psp_segment * 16 + 0x80] = 127;
    for (int i = 0x81; i < 0x100; ++i) {
        sim::memory()[sim::psp_segment * 16 + i] = 'x';
    }
    // The only slash sits in the last byte, so the letter that would decide the mode lies at
    // offset 100h, outside the PSP. It must count as a slash with nothing behind it.
    sim::memory()[sim::psp_segment * 16 + 0xFF] = '/';
    const app::Options options = app::read_options(sim::psp_segment);
    EXPECT_FALSE(options.mono_requested);
    EXPECT_EQ(options.mode, Mode::setup);
}

TEST(Startup, RefusedShrinkEndsWithCodeThreeBeforeAnythingElse)
{
    sim::reset();
    // Has to come after the reset and before start(), whose first memory request is the shrink of
    // its own block.
    sim::refuse_memory_requests(8);
    app::start();
    EXPECT_TRUE(sim::terminated());
    EXPECT_EQ(sim::exit_code(), 3);
    // 3Dh is the DOS call that opens a file.
    EXPECT_EQ(sim::call_count(0x3D), 0u);  // no configuration was looked for
}

// ---- What the program tells the user, and its exit code --------------------

class Speaking : public testing_support::HostPc {
protected:
    void SetUp() override
    {
        // The order matters: the base class sets up the machine, the pattern goes on its screen,
        // and only then is the snapshot taken. With a pattern instead of blanks, even a cleared
        // screen shows up as a difference.
        HostPc::SetUp();
        fill_screen_pattern();
        screen_before = screen_bytes();
    }
    // Slot A sends with `send`, saved to C:\BRINDEXT.DAT for start-up to load.
    static void save_slot_a(const char* send)
    {
        // Strictly less leaves room for the terminating NUL, since strcpy checks nothing. A failed
        // ASSERT returns from this helper only; the calling test goes on with the slot unchanged.
        ASSERT_LT(strlen(send), sizeof config::protocol_table[0].send.command);
        strcpy(config::protocol_table[0].name, "Test");
        strcpy(config::protocol_table[0].send.command, send);
        EXPECT_EQ(config::save_config(), 0u);
    }
    // Taken once per test. Tests that call fresh() in a loop still compare with it, so fresh()
    // must bring back the same pattern.
    std::string screen_before;
};

TEST_F(Speaking, SlashQuestionMarkPrintsTheUsageAndTouchesNothingElse)
{
    for (const char* tail : {"/?", "/U /?", "X/B/?"}) {
        fresh();
        write_file("C:\\BRINDEXT.DAT", "not a configuration");
        // Counts DOS open (3Dh), create (3Ch) and create temporary file (5Ah). Taken after
        // write_file, so that calls made in preparing the file belong to the baseline and only
        // those of start() can raise the sum.
        const unsigned file_calls = sim::call_count(0x3D) + sim::call_count(0x3C) + sim::call_count(0x5A);
        sim::set_command_tail(tail);
        app::start();
        EXPECT_EQ(sim::exit_code(), 0) << tail;
        const std::string& out = sim::standard_output();
        // rfind with position 0 can match only at the very start, so this tests a prefix.
        EXPECT_EQ(out.rfind("BRINDEXT " BRINDEXT_VERSION ": external", 0), 0u) << tail << ": " << out;
        for (const char* says :
             {"BRINDEXT /U", "BRINDEXT /D", "/B ", "/? ", "BRINDEXT.DAT", "PATH",
              "0 setup ended or a driver was started", "1 the communications", "2 no driver was started",
              "3 not enough memory", "4 a processor", "5 setup ended without saving"}) {
            EXPECT_NE(out.find(says), std::string::npos) << tail << ": " << says;
        }
        // Guards the subtraction below: with fewer than two characters, size() - 2 would wrap
        // round to a huge position.
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
        // Walks the output line by line, end being the next CR LF and start the character after
        // the previous one. At most 79 characters keep a line from wrapping on an 80-column
        // screen, and a line feed found inside a piece would be one without its carriage return.
        for (size_t start = 0, end = 0; (end = out.find("\r\n", start)) != std::string::npos; start = end + 2) {
            EXPECT_LE(end - start, 79u) << out.substr(start, end - start);
            EXPECT_EQ(out.substr(start, end - start).find('\n'), std::string::npos);
        }
        // BRINDEXT.DAT neither read nor written, the screen and keyboard left alone.
        EXPECT_EQ(sim::call_count(0x3D) + sim::call_count(0x3C) + sim::call_count(0x5A), file_calls) << tail;
        EXPECT_EQ(read_file("C:\\BRINDEXT.DAT"), "not a configuration");
        EXPECT_EQ(screen_bytes(), screen_before) << tail;
        // Video function 00h sets the mode, which would clear the screen. Keyboard functions 00h
        // and 01h read and poll for a key, so the usage text must not wait for one.
        EXPECT_EQ(sim::video_calls(0x00), 0u);
        EXPECT_EQ(sim::keyboard_calls(0x00) + sim::keyboard_calls(0x01), 0u);
    }
}

TEST_F(Speaking, SetupKeepsOnlyTheProgramsParagraphsAndEndsWithZero)
{
    // 345h paragraphs of 16 bytes are 13392 bytes. The block must have exactly this size after
    // start().
    sim::set_program_paragraphs(0x0345);
    sim::push_keys({0x011B});  // Esc leaves setup mode's menu
    app::start();
    // start() also records the PSP and environment segments for the process code.
    EXPECT_EQ(process::psp_segment, sim::psp_segment);
    EXPECT_EQ(process::environment_segment, sim::environment_segment);
    EXPECT_EQ(sim::program_block_paragraphs(), 0x0345);
    EXPECT_TRUE(sim::terminated());
    EXPECT_EQ(sim::exit_code(), 0);
    EXPECT_TRUE(exists("C:\\BRINDEXT.DAT"));
}

// Told that the table cannot be saved, the user leaves without it (Y).
TEST_F(Speaking, SetupLeftWithoutSavingEndsWithFive)
{
    write_file("C:\\BRINDEXT.DAT", "not a configuration");
    // With the file read-only, the save on leaving setup fails, which brings up the question
    // answered by the second key below.
    ASSERT_TRUE(platform::dos_set_attributes("C:\\BRINDEXT.DAT", platform::file_attribute::read_only).ok());
    // A key is the scan code in the high byte and the character in the low one: 15h is the Y key,
    // 79h a lower-case y.
    sim::push_keys({0x011B, 0x1579});  // Esc, then Y at the question
    app::start();
    EXPECT_EQ(sim::exit_code(), 5);
    EXPECT_EQ(read_file("C:\\BRINDEXT.DAT"), "not a configuration");
    // The file stands alone in the directory, so the failed save left no temporary file behind.
    EXPECT_EQ(listing("C:\\"), "BRINDEXT.DAT");
    EXPECT_TRUE(screen_bytes() == screen_before);
    EXPECT_EQ(sim::standard_output(), "");
}

TEST_F(Speaking, NoHostPrintsOneLineAndEndsWithOne)
{
    // No host is placed after fresh(), so each transfer tail must give up before it touches a
    // serial port, takes memory or waits for a key.
    for (const char* tail : {"/U", "/D", "/D /B"}) {
        fresh();
        sim::set_command_tail(tail);
        app::start();
        EXPECT_EQ(sim::exit_code(), 1) << tail;
        EXPECT_EQ(sim::standard_output(), "BRINDEXT: the communications program is not loaded.\r\n");
        EXPECT_TRUE(sim::port_writes().empty()) << tail;
        EXPECT_EQ(screen_bytes(), screen_before) << tail;
        EXPECT_EQ(sim::allocated_blocks(), 0);
        EXPECT_EQ(sim::keyboard_calls(0x00) + sim::keyboard_calls(0x01), 0u);
    }
}

TEST_F(Speaking, AHostAtAnUnknownSpeedIsNamedWithItsDivisorAndEndsWithOne)
{
    struct SpeedCase {
        char port;
        uint16_t divisor;
        const char* line;
    };
    // A PC serial port runs at 115200 / divisor, so 8 means 14400 baud. 0 and 65535 are the ends
    // of the 16-bit range: 0 must not be divided by, and 65535 must print unsigned rather than as
    // -1.
    const SpeedCase cases[] = {
        {'2', 8, "BRINDEXT: COM2 runs at a speed BRINDEXT does not know (divisor 8).\r\n"},
        {'1', 0, "BRINDEXT: COM1 runs at a speed BRINDEXT does not know (divisor 0).\r\n"},
        {'1', 65535, "BRINDEXT: COM1 runs at a speed BRINDEXT does not know (divisor 65535).\r\n"},
    };
    for (const SpeedCase& c : cases) {
        fresh();
        sim::place_host(c.port, sim::host_segment, 0x0200);
        const uint16_t base = c.port == '1' ? sim::com1_base : sim::com2_base;
        port_settings(base, 0x03, c.divisor);
        sim::set_command_tail("/U");
        app::start();
        EXPECT_EQ(sim::exit_code(), 1) << c.divisor;
        EXPECT_EQ(sim::standard_output(), c.line);
        EXPECT_EQ(sim::divisor(base), c.divisor) << "the port as it was";
        // Base + 3 is the line control register. Its top bit switches the divisor latch in, so
        // finding 03h again shows that the latch was closed after the divisor was read.
        EXPECT_EQ(sim::port(base + 3), 0x03);
        EXPECT_EQ(screen_bytes(), screen_before) << c.divisor;
        EXPECT_EQ(sim::keyboard_calls(0x00) + sim::keyboard_calls(0x01), 0u);
    }
}

struct EndCase {
    const char* send;
    std::vector<uint16_t> keys;
    uint8_t exit_code;
};

TEST_F(Speaking, TransferModeEndsWithZeroOnlyWhenADriverWasStarted)
{
    // The template itself is short, 5 + 53 * 2 = 111 characters, and fits the slot. Expanded, the
    // tail holds 53 * 4 = 212 digits, so the limit is passed only once %B has been replaced.
    std::string too_long = "XFER ";  // 53 times 2400: a tail past a child's 125 characters
    for (int i = 0; i < 53; ++i) {
        too_long += "%B";
    }
    // The pointer from too_long.c_str() stays valid because the string is not changed after this
    // point.
    const EndCase cases[] = {
        {"XFER %B", {keys::enter}, 0},  // whatever the driver's own code
        {"XFER %B", {keys::esc}, 2},
        {"", {keys::enter}, 2},
        {"NOPE %B", {keys::enter, keys::enter}, 2},             // the error box's key too
        {"XFER %F", {keys::enter, keys::enter, keys::esc}, 2},  // the picker of *.* left with Esc
        {too_long.c_str(), {keys::enter}, 2},
    };
    for (const EndCase& c : cases) {
        fresh();
        write_file("C:\\XFER.EXE", "MZ");
        // The driver ends with 7, so the 0 expected in the first case cannot be its code passed
        // through.
        sim::set_child([](const sim::ChildRun&) { return uint8_t{7}; });
        sim::place_host('2', sim::host_segment, 0x0200);
        // Divisor 48 gives 115200 / 48 = 2400 baud, the four digits that %B turns into.
        port_settings(sim::com2_base, 0x1A, 48);
        // Must follow fresh() and precede start(), which loads the slot from the saved file.
        save_slot_a(c.send);
        sim::set_command_tail("/U");
        sim::push_keys(c.keys);
        app::start();
        EXPECT_EQ(sim::exit_code(), c.exit_code) << c.send;
        EXPECT_EQ(sim::standard_output(), "") << c.send;
    }
}

}  // namespace
