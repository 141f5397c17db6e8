// Setup mode when the table cannot be saved: the box names the file and
// DOS's reason, N goes back to the menu with the edits and leaving it saves
// again, Y leaves unsaved; the file is never half written and the screen
// comes back as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "protocols/setup_mode.h"
#include "tests/host/config_images.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"

namespace {

using namespace keys;
using protocols::SetupEnd;

constexpr uint16_t snap = sim::snapshot_marker;

using config_images::name_in;

class SetupSave : public testing_support::ScreenPc {
public:
    using SimPc::host;
    using SimPc::make_directory;

protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        make_directory("C:\\WORK");
        make_directory("C:\\TOOLS");
        sim::set_current_directory('C', "WORK");
        fill_screen_pattern();
        before_ = screen_bytes();
    }
    // Runs setup mode on `script`, then, when the script is used up and a
    // key is asked for, calls `then` once, which may push keys; false when
    // the run asked for a key more.
    bool run(const std::vector<uint16_t>& script, SetupEnd& end, std::function<void()> then) const
    {
        sim::start_key_script(script, dump_prefix());
        bool called = false;
        sim::set_key_source([&](bool) {
            if (called) {
                throw sim::OutOfKeys{};
            }
            called = true;
            then();
        });
        bool ended = true;
        try {
            end = protocols::run_setup();
        } catch (const sim::OutOfKeys&) {
            ended = false;
        }
        sim::set_key_source({});
        return ended;
    }
    void expect_screen_as_before(const std::string& what) const
    {
        EXPECT_TRUE(screen_bytes() == before_) << what << ": the screen is not as it was";
        EXPECT_EQ(sim::allocated_blocks(), 0) << what;
        EXPECT_EQ(sim::open_handles(), 0) << what;
    }

private:
    std::string before_;
};

struct FailedSaveCase {
    const char* what;
    const char* file;  // where BRINDEXT.DAT lies before the run
    // After the load: what makes the save fail, and what mends it.
    std::function<void(SetupSave&)> break_it;
    std::function<void(SetupSave&)> mend_it;
    const char* reason;
};

// The box's rows on the screen: window rows 8 to 16, text from column 6.
void expect_box(const testing_support::Snapshot& shown, const FailedSaveCase& c, const std::string& what)
{
    ASSERT_TRUE(shown.taken()) << what;
    EXPECT_EQ(shown.text(9, 6, 36), " The protocols could not be saved to") << what;
    const std::string path = c.file;
    EXPECT_EQ(shown.text(10, 7, static_cast<uint8_t>(path.size() + 1)), path + " ") << what;
    const std::string reason = c.reason;
    EXPECT_EQ(shown.text(12, 7, static_cast<uint8_t>(reason.size() + 1)), reason + " ") << what;
    EXPECT_EQ(shown.text(14, 6, 18), " N: back to the me") << what;
    EXPECT_EQ(shown.text(15, 6, 27), " Y: leave without saving th") << what;
    EXPECT_EQ(shown.character(8, 5), 0xDA) << what;  // the frame
}

struct FileAttribute {
    const char* path;
    uint16_t value;
};

void set_attribute(SetupSave&, const FileAttribute& a)
{
    ASSERT_TRUE(platform::dos_set_attributes(a.path, a.value).ok());
}

TEST_F(SetupSave, FailedSaveIsToldAndTheEditsSurviveUntilARetryOrAKnowingGoodbye)
{
    const std::string old_file = config_images::defaults();
    // clang-format off
    const FailedSaveCase cases[] = {
        {"a read-only BRINDEXT.DAT", "C:\\WORK\\BRINDEXT.DAT",
         [](SetupSave& t) { set_attribute(t, {"C:\\WORK\\BRINDEXT.DAT", platform::file_attribute::read_only}); },
         [](SetupSave& t) { set_attribute(t, {"C:\\WORK\\BRINDEXT.DAT", 0}); }, "Access denied"},
        {"a full disk", "C:\\WORK\\BRINDEXT.DAT", [](SetupSave&) { sim::set_free_bytes('C', 3000); },
         [](SetupSave&) { sim::set_free_bytes('C', 100000); }, "Insufficient disk space"},
        {"a folder that refuses new files", "C:\\WORK\\BRINDEXT.DAT",
         [](SetupSave&) { sim::fail_call(0x5B, platform::dos_error::access_denied); }, [](SetupSave&) {},
         "Access denied"},
        {"a directory along PATH that is gone", "C:\\TOOLS\\BRINDEXT.DAT",
         [](SetupSave& t) { std::filesystem::remove_all(t.host("C:\\TOOLS")); },
         [](SetupSave& t) { t.make_directory("C:\\TOOLS"); }, "Path not found"},
    };
    // clang-format on
    const std::vector<uint16_t> edit = typed("c") + f1 + typed("Edited") + esc + typed("q") + snap;
    for (const FailedSaveCase& c : cases) {
        for (const bool retry : {true, false}) {
            const std::string what = std::string(c.what) + (retry ? ", then saved again" : ", then left");
            TearDown();
            SetUp();
            sim::set_environment({"PATH=C:\\TOOLS"});
            write_file(c.file, old_file);
            config::load_config();
            c.break_it(*this);
            // Keys other than Y and N do nothing at the question.
            const std::vector<uint16_t> answer =
                retry ? std::vector<uint16_t>{'x', esc, enter, 'n', snap} : std::vector<uint16_t>{'x', 'y'};
            SetupEnd end = SetupEnd::saved;
            EXPECT_TRUE(run(edit + answer, end, [&] {
                if (!retry) {
                    throw sim::OutOfKeys{};
                }
                // Mended while the menu is back: leaving it again saves.
                c.mend_it(*this);
                sim::push_keys(typed("q"));
            })) << what;
            expect_box(snapshot(1), c, what);
            if (retry) {
                EXPECT_EQ(snapshot(2).text(7, 2, 13), "C) Edited    ") << what;
                EXPECT_EQ(end, SetupEnd::saved) << what;
                EXPECT_EQ(name_in(read_file(c.file), 2), "Edited") << what;
            } else {
                EXPECT_EQ(end, SetupEnd::not_saved) << what;
                c.mend_it(*this);
                EXPECT_TRUE(!exists(c.file) || read_file(c.file) == old_file) << what << ": the file changed";
            }
            EXPECT_EQ(listing("C:\\WORK"), std::string(c.file).rfind("C:\\WORK", 0) == 0 ? "BRINDEXT.DAT" : "") << what;
            expect_screen_as_before(what);
        }
    }
}

// With DOS memory too short for the question, the memory box says so and
// setup mode leaves unsaved: a menu short of memory too would otherwise
// bring the user back to the same refusal for ever.
TEST_F(SetupSave, NoMemoryForTheQuestionLeavesUnsaved)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", "not a configuration");
    ASSERT_TRUE(platform::dos_set_attributes("C:\\WORK\\BRINDEXT.DAT", platform::file_attribute::read_only).ok());
    config::load_config();
    // Room for the background (252 paragraphs) and the memory box (28),
    // not for the menu's help (32) or the question (81).
    sim::set_memory_top(static_cast<uint16_t>(sim::psp_segment + sim::program_block_paragraphs() + 252 + 31));
    SetupEnd end = SetupEnd::saved;
    // The help's box, then the question's box.
    EXPECT_TRUE(run({snap, enter, snap, enter}, end, [] { throw sim::OutOfKeys{}; }));
    EXPECT_EQ(end, SetupEnd::not_saved);
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(snapshot(n).text(11, 17, 19), "Insufficient memory") << "box " << n;
    }
    EXPECT_EQ(read_file("C:\\WORK\\BRINDEXT.DAT"), "not a configuration");
    expect_screen_as_before("no memory for the question");
}

}  // namespace
