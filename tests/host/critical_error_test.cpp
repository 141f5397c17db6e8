// Critical errors (a disk not in its drive, a write-protected disk) and
// Ctrl-C while the program runs its own screens and DOS calls: the box
// instead of DOS's prompt, each operation's own way out, and the handlers
// the program was started with for the driver and after the end.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "tests/host/keys.h"
#include "tests/host/transfer_support.h"

namespace {

using platform::FarPtr;
using testing_support::Snapshot;
using testing_support::vector_at;

constexpr uint8_t write_protect = 0x00;  // the drivers' codes
constexpr uint8_t not_ready = 0x02;
constexpr uint8_t data_error = 0x04;
constexpr uint8_t invalid_disk_change = 0x0F;

// The vectors in force when the program was started, and what its PSP holds.
constexpr FarPtr started_critical{0x0024, 0x0070};
constexpr FarPtr started_break{0x0023, 0x0070};

class CriticalErrors : public testing_support::HostPc {
protected:
    void SetUp() override
    {
        HostPc::SetUp();
        platform::dos_set_vector(0x24, started_critical);
        platform::dos_set_vector(0x23, started_break);
        uint8_t* psp = sim::memory() + sim::psp_segment * 16;
        const uint8_t vectors[] = {0x23, 0x00, 0x70, 0x00, 0x24, 0x00, 0x70, 0x00};
        memcpy(psp + 0x0E, vectors, sizeof vectors);
        sim::set_break_checking(true);  // BREAK=ON
        fill_screen_pattern();
        screen_before = screen_bytes();
    }
    void run(const char* tail, const std::vector<uint16_t>& script)
    {
        sim::set_command_tail(tail);
        sim::start_key_script(script, dump_prefix());
        app::start();
    }
    // Slot A for the transfer cases, with the host on COM2 at 2400 baud.
    void define_slot_a(const char* send, const char* receive)
    {
        strcpy(config::protocol_table[0].name, "Test");
        strcpy(config::protocol_table[0].send.command, send);
        strcpy(config::protocol_table[0].receive.command, receive);
        config::protocol_table[0].send.global_allowed = 'N';
        config::protocol_table[0].receive.global_allowed = 'N';
        ASSERT_EQ(config::save_config(), 0);
        sim::place_host('2', sim::host_segment, 0x0200);
        port_settings(sim::com2_base, 0x1A, 48);
    }
    // Every character of a screen, row after row.
    static std::string characters(const Snapshot& shown)
    {
        std::string s;
        for (uint8_t row = 0; row < 25; ++row) {
            s += shown.text(row, 0, 80);
        }
        return s;
    }
    // The opens (3Dh) of a start-up's load, which come before the file checks'.
    static unsigned load_opens()
    {
        const unsigned before = sim::call_count(0x3D);
        config::load_config();
        return sim::call_count(0x3D) - before;
    }
    // What a user sees of the box, in one line.
    static std::string box_text(const Snapshot& shown) { return shown.text(11, 17, 20) + "|" + shown.text(12, 23, 25); }
    // The program ended with its windows gone, the handlers and the Ctrl-C
    // checking as it found them.
    void expect_left_as_found(const std::string& what) const
    {
        EXPECT_TRUE(sim::terminated()) << what;
        EXPECT_EQ(screen_bytes(), screen_before) << what;
        EXPECT_EQ(vector_at(0x24), started_critical) << what;
        EXPECT_EQ(vector_at(0x23), started_break) << what;
        EXPECT_TRUE(sim::break_checking()) << what;
        EXPECT_EQ(sim::allocated_blocks(), 0) << what;
    }
    std::string screen_before;
};

const std::string not_ready_box = "Drive not ready     |Press any key to continue";

struct SaveCase {
    const char* what;
    uint8_t function;
    uint8_t code;
    const char* reason;
};

// Leaving setup mode on a disk that cannot be written: the save's own box
// says why, in place of DOS's prompt; Y leaves without a file.
TEST_F(CriticalErrors, TheSaveFailsAndTellsWhy)
{
    const SaveCase cases[] = {
        {"write-protected at the create", 0x5B, write_protect, "Disk write-protected"},
        {"not ready at the create", 0x5B, not_ready, "Drive not ready"},
        {"write-protected at the close", 0x3E, write_protect, "Disk write-protected"},
        {"data error at the write", 0x40, data_error, "Data error (CRC)"},
        {"a code past the table", 0x5B, invalid_disk_change, "General failure"},
    };
    for (const SaveCase& c : cases) {
        fresh();
        sim::raise_critical_error(c.function, c.code);
        run("", {keys::esc, sim::snapshot_marker, 'y'});
        const Snapshot box = snapshot(1);
        ASSERT_TRUE(box.taken()) << c.what;
        EXPECT_EQ(box.text(9, 6, 36), " The protocols could not be saved to") << c.what;
        const std::string reason = c.reason;
        EXPECT_EQ(box.text(12, 7, static_cast<uint8_t>(reason.size() + 1)), reason + " ") << c.what;
        ASSERT_EQ(sim::critical_errors().size(), 1u) << c.what;
        EXPECT_TRUE(sim::critical_errors()[0].failed_by_program) << c.what;
        EXPECT_EQ(listing("C:\\"), "") << c.what;  // no file, and no companion left
        EXPECT_EQ(sim::exit_code(), 5) << c.what;  // not saved
        expect_left_as_found(c.what);
    }
}

// A call that DOS does not let fail goes to the handler the program was
// started with, which asks the user as before.
TEST_F(CriticalErrors, ACallThatMayNotFailGoesToTheStartersHandler)
{
    sim::raise_critical_error(0x5B, write_protect, 0, sim::retry_allowed | sim::ignore_allowed);
    run("", {keys::esc, 'y'});  // the sim's stand-in for DOS's prompt answers Fail
    ASSERT_EQ(sim::critical_errors().size(), 1u);
    EXPECT_EQ(sim::critical_errors()[0].handler, started_critical);
    EXPECT_FALSE(sim::critical_errors()[0].failed_by_program);
    expect_left_as_found("may not fail");
}

// BRINDEXT.DAT along a PATH that names an empty drive: that directory is
// passed over in silence and the next one's file is used.
TEST_F(CriticalErrors, AnEmptyDriveOnThePathIsPassedOver)
{
    make_directory("C:\\COMM");
    strcpy(config::protocol_table[0].name, "Found in C:\\COMM");
    config::config_path = "C:\\COMM\\BRINDEXT.DAT";
    ASSERT_EQ(config::save_config(), 0);
    sim::set_environment({"PATH=A:\\;C:\\COMM"});
    sim::raise_critical_error(0x3D, not_ready, 1);  // the current directory's try comes first
    run("", {sim::snapshot_marker, keys::esc});
    const Snapshot menu = snapshot(1);
    ASSERT_TRUE(menu.taken());
    EXPECT_NE(characters(menu).find("Found in C:\\COMM"), std::string::npos);
    EXPECT_EQ(characters(menu).find("Drive not ready"), std::string::npos);
    ASSERT_EQ(sim::critical_errors().size(), 1u);
    EXPECT_TRUE(sim::critical_errors()[0].failed_by_program);
    EXPECT_FALSE(exists("C:\\BRINDEXT.DAT"));  // saved back where it was found
    expect_left_as_found("path");
}

struct PickCase {
    const char* what;
    uint8_t function;
    unsigned find_firsts;
};

// B:*.ZIP at the file prompt with no disk in B: one box, then "There were
// no files found", and N ends the run with nothing started.
TEST_F(CriticalErrors, ThePickerOfAnEmptyDriveFindsNoFiles)
{
    const PickCase cases[] = {
        {"at the name's open", 0x3D, 0},
        {"at the first search", 0x4E, 1},
    };
    for (const PickCase& c : cases) {
        fresh();
        define_slot_a("XFER %F", "");
        const unsigned skip = c.function == 0x3D ? load_opens() : 0;
        sim::raise_critical_error(c.function, not_ready, skip);
        std::vector<uint16_t> script = {keys::enter};
        for (uint16_t key : keys::typed("B:*.ZIP")) {
            script.push_back(key);
        }
        script.insert(script.end(), {keys::enter, sim::snapshot_marker, keys::enter, sim::snapshot_marker, 'n'});
        run("/U", script);
        EXPECT_EQ(box_text(snapshot(1)), not_ready_box) << c.what;
        const Snapshot question = snapshot(2);
        ASSERT_TRUE(question.taken()) << c.what;
        EXPECT_EQ(question.text(11, 18, 26), "There were no files found.") << c.what;
        EXPECT_EQ(characters(question).find("Drive not ready"), std::string::npos) << c.what;
        ASSERT_EQ(sim::critical_errors().size(), 1u) << c.what;
        EXPECT_EQ(sim::critical_errors()[0].function, c.function) << c.what;
        EXPECT_TRUE(sim::critical_errors()[0].failed_by_program) << c.what;
        EXPECT_EQ(sim::call_count(0x4E), c.find_firsts) << c.what;
        EXPECT_TRUE(sim::exec_attempts().empty()) << c.what;
        EXPECT_EQ(sim::exit_code(), 2) << c.what;
        expect_left_as_found(c.what);
    }
}

// A download name on an empty drive: whether the file is there cannot be
// told, so the overwrite check aborts after the box.
TEST_F(CriticalErrors, TheOverwriteCheckOfAnEmptyDriveAborts)
{
    define_slot_a("", "XFER %F");
    sim::raise_critical_error(0x3D, not_ready, load_opens());
    std::vector<uint16_t> script = {keys::enter};
    for (uint16_t key : keys::typed("B:NEWS.TXT")) {
        script.push_back(key);
    }
    script.insert(script.end(), {keys::enter, sim::snapshot_marker, keys::enter});
    run("/D", script);
    EXPECT_EQ(box_text(snapshot(1)), not_ready_box);
    ASSERT_EQ(sim::critical_errors().size(), 1u);
    EXPECT_TRUE(sim::critical_errors()[0].failed_by_program);
    EXPECT_TRUE(sim::exec_attempts().empty());
    EXPECT_EQ(sim::exit_code(), 2);
    expect_left_as_found("download");
}

// The driver's load and the driver meet the handlers the program was
// started with: a driver on an empty floppy still gets DOS's prompt.
TEST_F(CriticalErrors, TheDriverGetsTheHandlersTheProgramStartedWith)
{
    define_slot_a("XFER", "");
    FarPtr during_24, during_23;
    bool checking_during = false;
    sim::set_child([&](const sim::ChildRun&) {
        during_24 = sim::critical_error_target(0x1234);
        during_23 = vector_at(0x23);
        checking_during = sim::break_checking();
        return uint8_t{0};
    });
    write_file("C:\\XFER.COM", "");
    run("/U", {keys::enter});
    EXPECT_EQ(during_24, started_critical);  // the child's own errors
    EXPECT_EQ(during_23, started_break);
    EXPECT_TRUE(checking_during);
    EXPECT_EQ(sim::exit_code(), 0);
    expect_left_as_found("driver ran");

    // The load itself meets the error: the handler in force before the
    // program, then the box with the reason, and nothing started.
    TearDown();
    SetUp();
    define_slot_a("A:XFER.COM", "");
    sim::raise_critical_error(0x4B, not_ready);
    run("/U", {keys::enter, sim::snapshot_marker, keys::enter});
    ASSERT_EQ(sim::critical_errors().size(), 1u);
    EXPECT_EQ(sim::critical_errors()[0].handler, started_critical);
    EXPECT_FALSE(sim::critical_errors()[0].failed_by_program);
    EXPECT_EQ(box_text(snapshot(1)), not_ready_box);
    EXPECT_EQ(sim::exit_code(), 2);
    expect_left_as_found("load");
}

// With BREAK=ON, a Ctrl-C typed ahead of the program's DOS calls: DOS
// does not look for it while the screens are up, so nothing ends the
// program; BREAK is on again afterwards.
TEST_F(CriticalErrors, CtrlCDuringTheProgramsOwnCallsEndsNothing)
{
    sim::press_ctrl_c_at_call(0x3D);  // the load
    sim::press_ctrl_c_at_call(0x5B);  // the save
    run("", {keys::esc});
    ASSERT_EQ(sim::ctrl_c_checks().size(), 2u);
    for (const sim::CtrlC& check : sim::ctrl_c_checks()) {
        EXPECT_TRUE(check.handler.is_null()) << int(check.function);
    }
    EXPECT_TRUE(exists("C:\\BRINDEXT.DAT"));
    EXPECT_EQ(sim::exit_code(), 0);
    expect_left_as_found("ctrl-c");

    // Where DOS looks all the same, the program's own handler lets the call go on.
    TearDown();
    SetUp();
    platform::install_own_handlers();
    sim::set_break_checking(true);
    sim::press_ctrl_c_at_call(0x3D);
    EXPECT_FALSE(platform::dos_open("C:\\NONE.DAT", 0).ok());
    ASSERT_EQ(sim::ctrl_c_checks().size(), 1u);
    EXPECT_EQ(sim::ctrl_c_checks()[0].handler, sim::own_break_handler());
    EXPECT_TRUE(platform::remove_own_handlers());
    EXPECT_FALSE(platform::remove_own_handlers());
}

}  // namespace
