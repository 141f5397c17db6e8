// A transfer run on the sim: the command line built from the protocol's
// template (what each macro puts into it), the child it runs, and the port
// after the run.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"
#include "tests/host/transfer_support.h"
#include "transfer/host_link.h"
#include "transfer/transfer_run.h"

namespace {

using namespace keys;
using testing_support::ScreenPc;

// ---- The command templates ------------------------------------------------------------

class Templates : public ScreenPc {
protected:
    // COM2 at 2400 baud, 7E1; the configuration in C:\COMM.
    void SetUp() override
    {
        ScreenPc::SetUp();
        // Each macro's source gets a value that is easy to spot in the result: "%C %B %D%P%S"
        // gives "2 2400 7E1".
        strcpy(transfer::serial_state.baud_text, "2400");
        transfer::serial_state.data_bits = '7';
        transfer::serial_state.parity = 'E';
        transfer::serial_state.stop_bits = '1';
        transfer::serial_state.port.digit = '2';
        strcpy(transfer::transfer_run.config_directory, "C:\\COMM\\");
        transfer::transfer_run.direction = transfer::Direction::upload;
    }
    // The expansion of `pattern` with the global-names flag set, or "<refused>".
    std::string expand(const std::string& pattern, char global = 'Y')
    {
        // Zero-filled, so the command is terminated although memcpy brings no zero along; the
        // pattern must be shorter than the field.
        config::CommandUnit unit{};
        memcpy(unit.command, pattern.data(), pattern.size());
        unit.name_required = 'Y';
        unit.global_allowed = global;
        memset(tail.text, 0xEE, sizeof tail.text);  // expand_template clears the tail it fills
        if (transfer::expand_template(unit, tail) != transfer::Stop::none) {
            return "<refused>";
        }
        // The count leaves out the closing zero.
        EXPECT_EQ(tail.count, strlen(tail.text)) << pattern;
        return std::string(tail.text);
    }
    launch::CommandTail tail;
};

struct TemplateCase {
    const char* pattern;
    const char* result;
};

// "%%" gives one percent sign, and a single one at the end vanishes. An unknown letter loses its
// percent sign and stays, which is why "%x" and "%b" show that those macros depend on case. "%p"
// is the parity in lower case.
TEST_F(Templates, MacrosExpand)
{
    sim::set_environment({"COMSPEC=C:\\DOS\\COMMAND.COM"});
    const TemplateCase cases[] = {
        {"XFER %C %B %D%P%S", "XFER 2 2400 7E1"},
        {"XFER %C %B %D%p%S", "XFER 2 2400 7e1"},
        {"100%% %X", "100% C:\\COMM\\"},
        {"END%", "END"},
        {"%x %Q %b", "x Q b"},
        {"%$ /C RUN.BAT", "C:\\DOS\\COMMAND.COM /C RUN.BAT"},
        {"", ""},
    };
    for (const TemplateCase& c : cases) {
        EXPECT_EQ(expand(c.pattern), c.result) << c.pattern;
    }
    // Without COMSPEC in the environment, "%$" falls back to the bare name COMMAND.COM.
    sim::set_environment({});
    EXPECT_EQ(expand("%$ /C RUN.BAT"), "COMMAND.COM /C RUN.BAT");
    strcpy(transfer::serial_state.baud_text, "19200");
    EXPECT_EQ(expand("-b%B"), "-b19200");
}

TEST_F(Templates, FileNamesAreAskedForEachMacro)
{
    // One answer for each %F, in order. The second ends with Esc and its text is still used, so at
    // this prompt Esc does not cancel.
    sim::push_keys(keys::typed("C:\\UP\\*.ZIP") + keys::enter + keys::typed("B.ZIP") + keys::esc);
    EXPECT_EQ(expand("SEND %F %F"), "SEND C:\\UP\\*.ZIP B.ZIP");
    EXPECT_EQ(sim::allocated_blocks(), 0);  // the prompt window is closed again
}

TEST_F(Templates, LowerCaseFStartsWithTheConfigurationDirectory)
{
    // The marker comes before the first real key, so the snapshot shows the prompt with its
    // starting text and without the "X".
    sim::start_key_script({sim::snapshot_marker, keys::typed("X")[0], keys::enter}, dump_prefix());
    EXPECT_EQ(expand("GET %f"), "GET C:\\COMM\\X");
    const testing_support::Snapshot shown = snapshot(1);
    ASSERT_TRUE(shown.taken());
    // The prompt's 20 characters and the directory's 8 make 28 from column 2 on, which puts the
    // cursor at column 30.
    EXPECT_EQ(shown.text(1, 2, 28), "Enter name of File: C:\\COMM\\");
    EXPECT_EQ(shown.character(0, 0), 0xDA);
    EXPECT_EQ(shown.character(3, 79), 0xBE);
    // The 80 x 25 cells take 4,000 bytes; the cursor's column and row follow them.
    EXPECT_EQ(shown.bytes[4000], 30);  // the cursor after the starting text
    EXPECT_EQ(shown.bytes[4001], 1);
}

TEST_F(Templates, ALineLongerThan253IsRefusedNotCut)
{
    const std::string long_dir(70, 'D');
    strcpy(transfer::transfer_run.config_directory, long_dir.c_str());
    // The line is 2 + 3 x 70 + 2 = 214 characters and fits. A fourth directory makes it 285, over
    // the limit.
    EXPECT_EQ(expand("A %X %X %X"), std::string("A ") + long_dir + " " + long_dir + " " + long_dir);
    EXPECT_EQ(expand("A %X %X %X %X"), "<refused>");
    EXPECT_EQ(tail.text[253], 0);  // nothing written past the limit
    EXPECT_EQ(tail.text[254], 0);
}

// ---- A whole run -----------------------------------------------------------------------

class TransferRun : public testing_support::HostPc {
protected:
    void SetUp() override
    {
        HostPc::SetUp();
        make_directory("C:\\COMM");
        sim::set_current_directory('C', "COMM");
        // EachWayOutRecordsWhyNothingRan calls SetUp again on the same object, so runs left from
        // the case before must go.
        children.clear();
        // Stands in for the transfer program: it records how it was started, then spoils the port,
        // so that settings found intact afterwards must have been put back by the run.
        sim::set_child([this](const sim::ChildRun& run) {
            children.push_back(run);
            sim::set_divisor(sim::com2_base, 1);  // the driver leaves the port as it likes
            sim::set_port(sim::com2_base + 3, 0x03);
            return uint8_t{0};
        });
        placed = sim::place_host('2', sim::host_segment, 0x0200);
        // Matches the 2400 7E1 the commands print: 115,200 / 48 = 2400 baud, and line control 0x1A
        // means 7 data bits, even parity, 1 stop bit. The child leaves divisor 1 and 8N1 instead.
        port_settings(sim::com2_base, 0x1A, 48);
    }
    // Fills the first protocol entry, which the menu offers as slot A. It has to follow SetUp,
    // which loads the configuration anew.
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
    EXPECT_EQ(transfer::run_upload(), transfer::RunEnd::driver_started);
    ASSERT_EQ(children.size(), 1u);
    // The tail begins with the space after the program's name; the name itself is not part of it.
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" 2 2400 7E1"));
    // A drive byte of 0, then the first argument padded to 11 characters. The length is given
    // because the text starts with a zero, and the literal is split because "\02" would be a
    // single octal escape.
    EXPECT_EQ(children[0].fcb1.substr(0, 12), std::string("\0"
                                                          "2          ",
                                                          12));
    EXPECT_EQ(sim::divisor(sim::com2_base), 48);
    EXPECT_EQ(sim::port(sim::com2_base + 3), 0x1A);
    // The menu's one key was read through the host's entry.
    EXPECT_EQ(sim::entry_calls(placed.read_key), 1u);
}

TEST_F(TransferRun, EarlyWaysOutRunNothingAndLeaveThePort)
{
    write_file("C:\\COMM\\XFER.EXE", "MZ");
    define_slot_a("XFER %C");
    sim::push_keys({esc});
    const size_t writes_before = sim::port_writes().size();
    EXPECT_EQ(transfer::run_upload(), transfer::RunEnd::nothing_started);
    EXPECT_TRUE(children.empty());
    EXPECT_EQ(sim::port_writes().size(), writes_before + 2);  // only detection's own LCR writes

    fresh();
    define_slot_a("");
    sim::push_keys({enter});
    EXPECT_EQ(transfer::run_download(), transfer::RunEnd::nothing_started);
    EXPECT_TRUE(children.empty());
}

TEST_F(TransferRun, EachWayOutRecordsWhyNothingRan)
{
    struct Case {
        const char* name;
        const char* send;
        char global;
        std::vector<uint16_t> keys;
        transfer::Stop want;
    };
    std::string too_long = "XFER";
    // Each " %$" grows from 3 characters to 12, so the template stays short at 94 while its
    // expansion passes 360, well over the 253 allowed.
    for (int i = 0; i < 30; ++i) {
        too_long += " %$";  // COMMAND.COM each, without COMSPEC
    }
    const Case cases[] = {
        {"the menu quit", "XFER %C", 'Y', {esc}, transfer::Stop::quit},
        {"an empty command", "", 'Y', {enter}, transfer::Stop::no_command},
        {"the picker given up", "XFER %F", 'N', {enter, enter, esc}, transfer::Stop::gave_up},
        {"a line too long", too_long.c_str(), 'Y', {enter}, transfer::Stop::too_long},
        {"a program DOS cannot run", "NOPE %B", 'Y', {enter, enter}, transfer::Stop::not_run},
        {"a driver started", "XFER %C", 'Y', {enter}, transfer::Stop::none},
    };
    for (const Case& c : cases) {
        // The first case uses the PC that the test framework has set up, and the framework tears
        // down the last one, so set-ups and tear-downs stay paired.
        if (&c != cases) {
            TearDown();  // each case on a fresh PC, and no folder left behind
            SetUp();
        }
        write_file("C:\\COMM\\XFER.EXE", "MZ");
        define_slot_a(c.send, c.global);
        sim::push_keys(c.keys);
        // Another answer left from before: the run must write its own.
        transfer::transfer_run.stop = c.want == transfer::Stop::quit ? transfer::Stop::none : transfer::Stop::quit;
        // The return value cannot tell the reasons apart: quitting the menu and an empty command
        // both give nothing_started. The recorded stop is what counts here.
        static_cast<void>(transfer::run_upload());
        EXPECT_EQ(transfer::transfer_run.stop, c.want) << c.name;
        EXPECT_EQ(children.empty(), c.want != transfer::Stop::none) << c.name;
    }
}

TEST_F(TransferRun, MissingProgramShowsOneBoxAndStillRestores)
{
    define_slot_a("NOPE %B");
    sim::push_keys({enter, enter});  // slot A, then the box's key
    EXPECT_EQ(transfer::run_upload(), transfer::RunEnd::nothing_started);
    // One missing program costs three attempts to start it, but only one box: the two keys read
    // are the menu's and the box's.
    EXPECT_EQ(sim::exec_attempts().size(), 3u);
    EXPECT_EQ(sim::divisor(sim::com2_base), 48);
    EXPECT_EQ(sim::keyboard_calls(0x00), 2u);
}

TEST_F(TransferRun, ConfigurationDirectoryIsTheFilesOrTheCurrentOne)
{
    write_file("C:\\COMM\\XFER.EXE", "MZ");
    define_slot_a("XFER %X");
    sim::push_keys({enter});
    // No configuration path is set here, so %X becomes the current directory, C:\COMM, with a
    // closing backslash.
    static_cast<void>(transfer::run_upload());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" C:\\COMM\\"));

    // Found along PATH in C:\TOOLS.
    fresh();
    write_file("C:\\COMM\\XFER.EXE", "MZ");
    // Set after fresh(), which starts the PC over. %X must now give this path without its file
    // name, although C:\COMM is still the current directory.
    config::config_path = "C:\\TOOLS\\BRINDEXT.DAT";
    define_slot_a("XFER %X");
    sim::push_keys({enter});
    static_cast<void>(transfer::run_upload());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" C:\\TOOLS\\"));
}

}  // namespace
