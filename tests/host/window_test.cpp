// The window stack: what a window saves and gives back, frames, failed opens.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <functional>

#include "screen/teletype.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/host/screen_support.h"

namespace {

using screen::window_state;
using screen::WindowState;
using testing_support::same_state;
using testing_support::ScreenPc;

class Windows : public ScreenPc {};

struct RestoreCase {
    const char* what;
    std::function<void()> inside;
};

// Whatever happens inside a window, closing it gives back every cell, every
// WindowState field and the hardware cursor.
TEST_F(Windows, CloseRestoresCellsStateAndCursor)
{
    const RestoreCase cases[] = {
        {"nothing", [] {}},
        {"a frame and text that scrolls",
         [] {
             screen::draw_frame();
             for (int i = 0; i < 200; ++i) {
                 screen::tty_out(static_cast<uint8_t>('a' + i % 26));
             }
         }},
        {"the cursor and attribute moved",
         [] {
             window_state.cursor_row = 9;
             window_state.attribute = 0x70;
             screen::set_cursor_pos(20, 70);
         }},
        {"a nested window left open and closed",
         [] {
             EXPECT_TRUE(screen::open_window({6, 10, 8, 30}, 0x2E, 0x2E));
             screen::tty_out('x');
             screen::close_window();
         }},
    };
    for (const RestoreCase& c : cases) {
        fill_screen_pattern();
        window_state = WindowState{0x17, 3, 4, 1, 2, 23, 77, 0x5A};
        screen::set_cursor_pos(12, 34);
        const std::string before = screen_bytes();
        const WindowState state = window_state;

        ASSERT_TRUE(screen::open_window({5, 8, 15, 50}, 0x1E, 0x1B)) << c.what;
        EXPECT_EQ(attribute(5, 8), 0x1E);
        EXPECT_EQ(character(10, 20), ' ');
        c.inside();
        screen::close_window();

        EXPECT_EQ(screen_bytes(), before) << c.what;
        EXPECT_TRUE(same_state(window_state, state)) << c.what;
        EXPECT_EQ(sim::cursor_position(), 12 << 8 | 34) << c.what;
        EXPECT_EQ(sim::allocated_blocks(), 0) << c.what;
    }
}

TEST_F(Windows, NestedWindowsCloseStepByStep)
{
    fill_screen_pattern();
    const std::string empty = screen_bytes();
    ASSERT_TRUE(screen::open_window({0, 0, 10, 40}, 0x11, 0x11));
    screen::tty_out('1');
    const std::string one = screen_bytes();
    ASSERT_TRUE(screen::open_window({5, 20, 15, 60}, 0x22, 0x22));
    screen::tty_out('2');
    const std::string two = screen_bytes();
    ASSERT_TRUE(screen::open_window({8, 30, 20, 79}, 0x33, 0x33));
    screen::close_window();
    EXPECT_EQ(screen_bytes(), two);
    screen::close_window();
    EXPECT_EQ(screen_bytes(), one);
    screen::close_window();
    EXPECT_EQ(screen_bytes(), empty);
    screen::close_window();  // none open: nothing happens
    EXPECT_EQ(screen_bytes(), empty);
}

struct FrameCase {
    uint8_t top, left, bottom, right;
    bool edges;
    bool sides;
};

TEST_F(Windows, FramesHaveCornersEdgesAndSidesWhereTheyFit)
{
    sim::set_display(sim::Display::vga, 3, 50);
    screen::init_video();
    const FrameCase cases[] = {
        {2, 10, 6, 30, true, true},   {2, 10, 6, 11, false, true},  // two columns wide: no top or bottom edge
        {2, 10, 3, 30, true, false},                                // two rows high: no sides
        {2, 10, 44, 30, true, true},                                // 41 inner rows
        {2, 10, 45, 30, true, false},                               // 42 inner rows: no sides at all
    };
    for (const FrameCase& c : cases) {
        screen::set_cursor_pos(0, 0);
        ASSERT_TRUE(screen::open_window({c.top, c.left, c.bottom, c.right}, 0x07, 0x1B));
        screen::draw_frame();
        EXPECT_EQ(cell(c.top, c.left), 0x1BDA);
        EXPECT_EQ(cell(c.bottom, c.left), 0x1BD4);
        EXPECT_EQ(cell(c.bottom, c.right), 0x1BBE);
        EXPECT_EQ(cell(c.top, c.right), 0x1BBF);
        const uint8_t mid_col = static_cast<uint8_t>(c.left + 1);
        const uint8_t mid_row = static_cast<uint8_t>(c.top + 1);
        if (c.right - c.left > 1) {
            EXPECT_EQ(cell(c.top, mid_col), c.edges ? 0x1BC4 : 0x0720);
            EXPECT_EQ(cell(c.bottom, static_cast<uint8_t>(c.right - 1)), 0x1BCD);
        }
        if (c.bottom - c.top > 1) {
            EXPECT_EQ(cell(mid_row, c.left), c.sides ? 0x1BB3 : 0x0720) << int(c.bottom);
            EXPECT_EQ(cell(static_cast<uint8_t>(c.bottom - 1), c.right), c.sides ? 0x1BB3 : 0x0720);
        }
        // The window shrinks inside its frame; the hardware cursor stays.
        EXPECT_EQ(window_state.top, c.top + 1);
        EXPECT_EQ(window_state.right, c.right - 1);
        EXPECT_EQ(sim::cursor_position(), c.top << 8 | c.left);
        screen::close_window();
    }
}

TEST_F(Windows, WindowsOffTheScreenOrInvertedAreRefused)
{
    const uint8_t bad[][4] = {{5, 5, 4, 10}, {5, 10, 8, 9}, {0, 70, 3, 80}, {48, 0, 50, 10}};
    fill_screen_pattern();
    const std::string before = screen_bytes();
    const WindowState state = window_state;
    for (const auto& b : bad) {
        EXPECT_FALSE(screen::open_window({b[0], b[1], b[2], b[3]}, 0x07, 0x07));
    }
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_TRUE(same_state(window_state, state));

    // A one-row window gets no frame and keeps its size.
    ASSERT_TRUE(screen::open_window({3, 3, 3, 40}, 0x07, 0x07));
    screen::draw_frame();
    EXPECT_EQ(window_state.top, 3);
    EXPECT_EQ(character(3, 3), ' ');
    screen::close_window();
}

// A dialog closes back to its mark: a window it failed to open is never
// closed in its place, so its caller's window stays.
TEST_F(Windows, FailedOpenDoesNotCloseTheCallersWindow)
{
    ASSERT_TRUE(screen::open_window({0, 0, 24, 79}, 0x1E, 0x1E));
    screen::tty_out('K');
    const std::string callers = screen_bytes();
    const WindowState state = window_state;

    const screen::WindowMark mark = screen::window_mark();
    sim::refuse_memory_requests(8);
    EXPECT_FALSE(screen::open_window({5, 5, 10, 40}, 0x70, 0x70));
    EXPECT_FALSE(screen::open_window({6, 6, 9, 30}, 0x70, 0x70));
    sim::refuse_memory_requests(0);
    screen::close_windows_to(mark);

    EXPECT_EQ(screen_bytes(), callers);
    EXPECT_TRUE(same_state(window_state, state));
    EXPECT_EQ(sim::allocated_blocks(), 1);
    screen::close_windows_to(screen::WindowMark{});
    EXPECT_EQ(sim::allocated_blocks(), 0);
}

// The depth is the stack's own: when the save blocks are lost under open
// windows (here the memory above the program is wiped, as a program run
// wild would), the newest record's `previous` and depth read 0, and
// closing back to an empty mark ends with the stack and its depth both
// empty. A count of its own stayed at 2 once the stack was empty and looped
// for ever; the alarm turns that into a failure.
TEST_F(Windows, DepthFollowsTheStackWhenItsBlocksAreWiped)
{
    for (uint8_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(screen::open_window({i, i, 20, 60}, 0x1E, 0x1E));
    }
    EXPECT_EQ(screen::window_mark().depth, 3);
    const uint32_t above_program = uint32_t{sim::psp_segment + sim::default_program_paragraphs} * 16;
    memset(sim::memory() + above_program, 0, uint32_t{sim::default_memory_top} * 16 - above_program);
    alarm(10);
    screen::close_windows_to(screen::WindowMark{});
    alarm(0);
    EXPECT_EQ(screen::window_mark().depth, 0);
    screen::close_window();  // nothing open: nothing happens
    EXPECT_EQ(screen::window_mark().depth, 0);
}

TEST_F(Windows, FullScreenWindowTakes252Paragraphs)
{
    // 32 + 80 x 25 x 2 = 4,032 bytes.
    ASSERT_TRUE(platform::dos_resize(sim::psp_segment, 0x800).ok());
    for (const uint16_t free_paragraphs : {uint16_t{251}, uint16_t{252}}) {
        sim::set_memory_top(static_cast<uint16_t>(sim::psp_segment + 0x800 + free_paragraphs));
        sim::push_keys({0x1C0D});  // for the error box, when it comes
        const unsigned keys_before = sim::keyboard_calls(0x00);
        const bool opened = screen::open_window({0, 0, 24, 79}, 0x07, 0x07);
        EXPECT_EQ(opened, free_paragraphs == 252);
        EXPECT_EQ(sim::keyboard_calls(0x00) - keys_before, opened ? 0u : 1u);
        screen::close_windows_to(screen::WindowMark{});
    }
}

}  // namespace
