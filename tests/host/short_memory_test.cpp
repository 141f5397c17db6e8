// Setup mode and a transfer run with DOS memory short by exact numbers of
// paragraphs: a dialog whose window cannot be opened draws nothing and
// ends as if the user had left it, the error box shows once for it, and
// the screen afterwards is the screen before.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "protocols/setup_mode.h"
#include "tests/host/config_images.h"
#include "tests/host/keys.h"
#include "tests/host/transfer_support.h"
#include "transfer/transfer_run.h"

namespace {

using namespace keys;
using testing_support::Snapshot;

constexpr uint16_t snap = sim::snapshot_marker;

// Paragraphs of each window (32 bytes and its cells, rounded up).
constexpr uint16_t background = 252;
constexpr uint16_t menu_help = 32;
constexpr uint16_t menu = 89;
constexpr uint16_t form = 173;
constexpr uint16_t error_box = 28;

class ShortMemory : public testing_support::HostPc {
protected:
    void SetUp() override
    {
        HostPc::SetUp();
        fill_screen_pattern();
        before_ = screen_bytes();
    }
    // DOS has `paragraphs` left above the program.
    static void leave(uint16_t paragraphs)
    {
        sim::set_memory_top(static_cast<uint16_t>(sim::psp_segment + sim::program_block_paragraphs() + paragraphs));
    }
    // Runs `body` on the key script; false when it asked for a key more.
    template <typename Body>
    bool run_keys(const std::vector<uint16_t>& script, Body body) const
    {
        sim::start_key_script(script, dump_prefix());
        try {
            body();
            return true;
        } catch (const sim::OutOfKeys&) {
            return false;
        }
    }
    // How many of the snapshots of `script` show the memory box.
    int boxes_in(const std::vector<uint16_t>& script) const
    {
        int boxes = 0;
        int count = 0;
        for (const uint16_t key : script) {
            count += key == snap ? 1 : 0;
        }
        for (int n = 1; n <= count; ++n) {
            boxes += snapshot(n).text(11, 17, 19) == "Insufficient memory" ? 1 : 0;
        }
        return boxes;
    }
    void expect_screen_as_before(const char* what) const
    {
        EXPECT_TRUE(screen_bytes() == before_) << what << ": the screen is not as it was";
        EXPECT_EQ(sim::allocated_blocks(), 0) << what;
        EXPECT_EQ(screen::window_mark().depth, 0) << what;
        EXPECT_FALSE(keyboard::peek_key().waiting) << what;
    }

private:
    std::string before_;
};

using config_images::name_in;

// Setup mode renames slot A when its form can open: "a", F1, "Zmodem", Esc.
TEST_F(ShortMemory, SetupModeAtEachWindowsBoundary)
{
    const std::vector<uint16_t> rename = typed("a") + f1 + typed("Zmodem") + esc;
    const std::vector<uint16_t> box = {snap, enter};
    const std::string unchanged = config::default_record.name;
    const struct {
        const char* what;
        uint16_t free;
        std::vector<uint16_t> keys;
        int boxes;  // among all snapshots
        std::string name;
        // Snapshots of the menu before and after the form failed, which
        // must be equal: the form left no mark.
        int menu_first;
        int menu_again;
    } cases[] = {
        {"every window", background + menu_help + form, std::vector<uint16_t>{snap} + rename + typed("q"), 0, "Zmodem",
         0, 0},
        {"the form one paragraph short", background + menu_help + form - 1,
         std::vector<uint16_t>{snap} + typed("a") + box + snap + esc, 1, unchanged, 1, 3},
        {"the form short, the menu just fits", background + menu_help + menu,
         std::vector<uint16_t>{snap} + typed("a") + box + snap + esc, 1, unchanged, 1, 3},
        {"the menu one paragraph short: quit", background + menu_help + menu - 1, box, 1, unchanged, 0, 0},
        {"the menu's help one paragraph short: quit", background + menu_help - 1, box, 1, unchanged, 0, 0},
        // Without the background the dialogs open straight over the screen.
        {"no background, the form just fits", background - 1, box + snap + rename + snap + typed("q"), 1, "Zmodem", 0,
         0},
        {"no background, the form short", menu_help + form - 1, box + snap + typed("a") + box + snap + esc, 2,
         unchanged, 2, 4},
        {"no background, the menu short", menu_help + menu - 1, box + box, 2, unchanged, 0, 0},
        {"no room even for the box", error_box - 1, {}, 0, unchanged, 0, 0},
    };
    for (const auto& c : cases) {
        fresh();
        leave(c.free);
        EXPECT_TRUE(run_keys(c.keys, [] { static_cast<void>(protocols::run_setup()); })) << c.what;
        EXPECT_EQ(boxes_in(c.keys), c.boxes) << c.what;
        if (c.menu_again != 0) {
            EXPECT_TRUE(snapshot(c.menu_again).bytes == snapshot(c.menu_first).bytes) << c.what;
            EXPECT_EQ(snapshot(c.menu_first).text(5, 2, 13), "A)        (No") << c.what;
        }
        EXPECT_EQ(name_in(read_file("C:\\BRINDEXT.DAT"), 0), c.name) << c.what;
        expect_screen_as_before(c.what);
    }
}

// Slot A uploads a name typed at the prompt: a menu or prompt that cannot
// open runs nothing and leaves the port to detection's own reads.
TEST_F(ShortMemory, TransferMenuAndPromptAtTheirBoundaries)
{
    const std::vector<uint16_t> box = {snap, enter};
    const struct {
        const char* what;
        uint16_t free;
        unsigned refused_after;  // requests granted before one is refused, or none
        std::vector<uint16_t> keys;
        int boxes;
        bool runs;
    } cases[] = {
        {"the menu just fits", menu_help + menu, 99, std::vector<uint16_t>{enter} + typed("A.ZIP") + enter, 0, true},
        {"the menu one paragraph short", menu_help + menu - 1, 99, box, 1, false},
        {"the help one paragraph short", menu_help - 1, 99, box, 1, false},
        {"no room for the box either", error_box - 1, 99, {}, 0, false},
        {"the prompt refused", menu_help + menu, 2, std::vector<uint16_t>{enter} + box, 1, false},
    };
    for (const auto& c : cases) {
        fresh();
        make_directory("C:\\UP");
        sim::set_current_directory('C', "UP");
        write_file("C:\\UP\\A.ZIP", "PK");
        write_file("C:\\UP\\XFER.EXE", "MZ");
        strcpy(config::protocol_table[0].name, "Test");
        strcpy(config::protocol_table[0].send.command, "XFER %F");
        config::protocol_table[0].send.global_allowed = 'N';
        std::vector<sim::ChildRun> children;
        sim::set_child([&children](const sim::ChildRun& run) {
            children.push_back(run);
            return uint8_t{0};
        });
        sim::place_host('2', sim::host_segment, 0x0200);
        port_settings(sim::com2_base, 0x1A, 48);
        leave(c.free);
        if (c.refused_after != 99) {
            sim::fail_call(0x48, 8, c.refused_after);
        }
        const size_t writes_before = sim::port_writes().size();
        EXPECT_TRUE(run_keys(c.keys, [] { static_cast<void>(transfer::run_upload()); })) << c.what;
        EXPECT_EQ(boxes_in(c.keys), c.boxes) << c.what;
        ASSERT_EQ(children.size(), c.runs ? 1u : 0u) << c.what;
        if (c.runs) {
            EXPECT_EQ(children[0].tail, sim::command_tail_bytes(" A.ZIP")) << c.what;
        } else {
            EXPECT_EQ(sim::port_writes().size(), writes_before + 2) << c.what;  // detection's LCR writes only
        }
        EXPECT_EQ(sim::divisor(sim::com2_base), 48) << c.what;
        EXPECT_EQ(sim::port(sim::com2_base + 3), 0x1A) << c.what;
        expect_screen_as_before(c.what);
    }
}

}  // namespace
