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
            EXPECT_EQ(shown.text(10, 15, 51), "\xDA" + std::string(49, '\xC4') + "\xBF") << "no name: a whole frame";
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

struct NameCase {
    std::string name;
    std::string shown;  // from column 17 up to the frame's last cell
};

// The program's name in the top frame line: drawn literally from column 17
// between blanks, the frame's own cells kept at both ends, the message rows
// as without it; a name longer than 45 characters keeps its end behind "...".
TEST_F(ErrorBox, TheProgramsNameStandsInTheTopFrameLineCutAtItsStart)
{
    const std::string long_name = "C:\\" + std::string(40, 'D') + "\\" + std::string(60, 'E') + "\\ZMDRV.EXE";
    const std::string fill = std::string(49, '\xC4');
    const NameCase cases[] = {
        {"C:\\DRIVERS\\ZMDRV.EXE", " C:\\DRIVERS\\ZMDRV.EXE " + fill.substr(0, 47 - 22)},
        {"X", " X " + fill.substr(0, 44)},
        {std::string(45, 'N'), " " + std::string(45, 'N') + " "},
        {std::string(44, 'N') + "AB", " ..." + std::string(40, 'N') + "AB "},
        {long_name, " ..." + long_name.substr(long_name.size() - 42) + " "},
        {"\xFF\xC2\r\n\a%", " \xFF\xC2\r\n\a% " + fill.substr(0, 47 - 8)},  // data never acts
    };
    for (const NameCase& c : cases) {
        fill_screen_pattern();
        const std::string before = screen_bytes();
        sim::start_key_script({sim::snapshot_marker, 0x1C0D}, dump_prefix());
        screen::show_dos_error(3, c.name.c_str());
        const testing_support::Snapshot shown = snapshot(1);
        ASSERT_TRUE(shown.taken());
        EXPECT_EQ(shown.text(10, 15, 2), "\xDA\xC4") << c.name;
        EXPECT_EQ(shown.text(10, 17, 47), c.shown) << c.name;
        EXPECT_EQ(shown.text(10, 64, 2), "\xC4\xBF") << c.name;
        EXPECT_EQ(shown.attribute(10, 30), 0x19);
        EXPECT_EQ(shown.text(11, 16, 49), " Path not found" + std::string(34, ' '));
        EXPECT_EQ(shown.text(12, 16, 49), "       Press any key to continue" + std::string(17, ' '));
        EXPECT_EQ(screen_bytes(), before) << c.name;
        TearDown();
        SetUp();
    }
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
