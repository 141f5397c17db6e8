// The DOS error box: its text, its colours, and the screen after it.
#include <gtest/gtest.h>

#include <string>

#include "screen/dos_error.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/host/screen_support.h"

namespace {

using screen::window_state;
using testing_support::same_state;
using testing_support::ScreenPc;

class ErrorBox : public ScreenPc {};

struct BoxCase {
    uint8_t code;
    bool mono;
    const char* message;  // nullptr: the box appears and goes at once
};

TEST_F(ErrorBox, ShowsTheMessageUntilAKeyAndRestoresTheScreen)
{
    // Every code the box knows, and the codes on either side of them.
    const BoxCase cases[] = {
        {0, false, nullptr},
        {1, false, "INTERNAL ERROR: Invalid function number"},
        {2, false, "File not found"},
        {3, false, "Path not found"},
        {4, false, "Too many files open"},
        {5, false, "Access denied"},
        {6, false, "INTERNAL ERROR: Invalid handle"},
        {7, false, "Memory control blocks destroyed"},
        {8, false, "Insufficient memory"},
        {9, false, "INTERNAL ERROR: Invalid memory block address"},
        {10, false, "Invalid environment"},
        {11, false, "Invalid format"},
        {12, false, "Invalid access code"},
        {13, false, "Invalid data"},
        {14, false, "UNKNOWN ERROR"},
        {15, false, "Invalid drive specification"},
        {16, false, "Attempt to remove current directory"},
        {17, false, "Not same device"},
        {18, false, "No more files to be found"},
        {255, false, nullptr},
        {8, true, "Insufficient memory"},
        {18, true, "No more files to be found"},
        {19, true, "Disk write-protected"},  // the critical errors
        {21, false, "Drive not ready"},
        {20, false, "General failure"},  // a driver's fault: unknown unit
        {23, false, "Data error (CRC)"},
        {26, false, "Unknown media type"},
        {27, false, "General failure"},  // a damaged disk: sector not found
        {31, false, "General failure"},
        {32, true, nullptr},
    };
    for (const BoxCase& c : cases) {
        screen::palette_a = c.mono ? screen::mono_palette_a : screen::colour_palette_a;
        const uint8_t box = c.mono ? 0x07 : 0x19;
        fill_screen_pattern();
        window_state = screen::WindowState{0x2E, 4, 5, 1, 1, 20, 70, 0x3A};
        screen::set_cursor_pos(4, 5);
        const std::string before = screen_bytes();
        const screen::WindowState state = window_state;

        // The box as it stands while it waits for its key.
        sim::start_key_script({sim::snapshot_marker, 0x1C0D}, dump_prefix());
        screen::show_dos_error(c.code);
        const testing_support::Snapshot shown = snapshot(1);

        if (c.message != nullptr) {
            ASSERT_TRUE(shown.taken()) << int(c.code);
            const std::string message = c.message;
            const auto length = static_cast<uint8_t>(message.size());
            EXPECT_EQ(shown.text(11, 17, length), message) << int(c.code);
            EXPECT_EQ(shown.text(static_cast<uint8_t>(11), static_cast<uint8_t>(17 + length),
                                 static_cast<uint8_t>(48 - length)),
                      std::string(48u - length, ' '))
                << int(c.code) << ": the message goes on";
            EXPECT_EQ(shown.character(11, 15), 0xB3);
            EXPECT_EQ(shown.text(12, 16, 32), "       Press any key to continue");
            EXPECT_EQ(shown.attribute(10, 15), box);
            EXPECT_EQ(shown.attribute(11, 17), box);
            EXPECT_EQ(shown.attribute(12, 64), box);
            EXPECT_EQ(sim::keyboard_calls(0x00), 1u);
        } else {
            EXPECT_FALSE(shown.taken()) << int(c.code) << ": waited for a key";
            EXPECT_EQ(sim::keyboard_calls(0x00), 0u);
        }
        EXPECT_EQ(screen_bytes(), before) << int(c.code);
        EXPECT_TRUE(same_state(window_state, state)) << int(c.code);
        EXPECT_EQ(sim::cursor_position(), 4 << 8 | 5);
        EXPECT_EQ(sim::allocated_blocks(), 0);
        fresh();
    }
}

TEST_F(ErrorBox, LongestMessageEndsAtColumn60InsideTheFrame)
{
    sim::start_key_script({sim::snapshot_marker, 0x1C0D}, dump_prefix());
    screen::show_dos_error(9);
    const testing_support::Snapshot shown = snapshot(1);
    EXPECT_EQ(shown.text(11, 17, 44), "INTERNAL ERROR: Invalid memory block address");
    EXPECT_EQ(shown.text(11, 61, 4), "    ");
    EXPECT_EQ(shown.character(11, 65), 0xB3);
}

// With no memory for its window the box is skipped; it does not ask for
// itself again, and no key is waited for.
TEST_F(ErrorBox, WithoutMemoryForItsWindowTheBoxIsSkipped)
{
    const std::string before = screen_bytes();
    sim::refuse_memory_requests(8);
    EXPECT_FALSE(screen::open_window({2, 2, 10, 40}, 0x07, 0x07));
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(sim::keyboard_calls(0x00), 0u);
    EXPECT_EQ(sim::call_count(0x48), 2u);  // the window's request and the box's, no more
}

}  // namespace
