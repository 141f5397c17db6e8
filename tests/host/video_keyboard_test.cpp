// Video set-up on each display, and where keys come from.
#include <gtest/gtest.h>

#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "screen/teletype.h"
#include "screen/window.h"
#include "tests/host/sim_pc.h"

namespace {

using testing_support::SimPc;

class Video : public SimPc {};

// The BIOS data area's EGA byte at 0040:0087. In these cases init_video changes only bit 0, the
// cursor emulation, and a set bit 3 marks the EGA as inactive.
uint8_t ega_control()
{
    return sim::memory()[0x487];
}

struct VideoCase {
    const char* what;
    sim::Display display;
    uint8_t mode;
    uint8_t rows;
    uint8_t control_before;
    uint16_t segment;
    uint16_t cursor;
    bool mode_set;
    uint8_t control_after;
};

// With 25 lines bit 0 ends clear (0x61 becomes 0x60), with 50 lines it ends set (0x60 becomes
// 0x61), and 0x68 stays because the EGA is inactive. Only mode 2 leads to a mode set, so a 50-line
// mode 3 is not reset to 25 lines.
TEST_F(Video, InitVideoFindsTheBufferAndTheCursorEmulation)
{
    const VideoCase cases[] = {
        {"monochrome, mode 7", sim::Display::hercules, 7, 25, 0x00, 0xB000, 0x0C0D, false, 0x00},
        {"colour, mode 3", sim::Display::vga, 3, 25, 0x61, 0xB800, 0x0607, false, 0x60},
        {"mode 2 is switched to 3", sim::Display::vga, 2, 25, 0x60, 0xB800, 0x0607, true, 0x60},
        {"mode 3 with 50 lines keeps its lines", sim::Display::vga, 3, 50, 0x60, 0xB800, 0x0607, false, 0x61},
        {"inactive EGA is not touched", sim::Display::vga, 3, 50, 0x68, 0xB800, 0x0607, false, 0x68},
    };
    for (const VideoCase& c : cases) {
        sim::reset();
        sim::set_display(c.display, c.mode, c.rows);
        // Must come after the display is set up and before init_video, which reads and may rewrite
        // this byte.
        sim::memory()[0x487] = c.control_before;
        screen::init_video();
        EXPECT_EQ(screen::screen_segment, c.segment) << c.what;
        EXPECT_EQ(screen::normal_cursor_shape, c.cursor) << c.what;
        EXPECT_EQ(sim::video_calls(0x00), c.mode_set ? 1u : 0u) << c.what;
        EXPECT_EQ(sim::video_mode(), c.display == sim::Display::hercules ? 7 : 3) << c.what;
        EXPECT_EQ(ega_control(), c.control_after) << c.what;
    }
}

TEST_F(Video, MultitaskerBufferBecomesTheScreen)
{
    // Opening a window takes a DOS memory block for the cells it covers, so the program's own
    // block is resized first.
    ASSERT_TRUE(platform::dos_resize(sim::psp_segment, sim::default_program_paragraphs).ok());
    sim::set_multitasker_buffer(0x5000);
    screen::init_video();
    EXPECT_EQ(screen::screen_segment, 0x5000);
    ASSERT_TRUE(screen::open_window({0, 0, 0, 9}, 0x1E, 0x1E));
    screen::tty_out('M');
    // Segment 0x5000 starts at linear address 0x50000; the window's first cell is the buffer's
    // first.
    EXPECT_EQ(sim::memory()[0x50000], 'M');
    EXPECT_EQ(sim::memory()[0x50001], 0x1E);
    EXPECT_EQ(sim::memory()[0xB8000], ' ');  // the BIOS's own buffer got only the BIOS's blank
    screen::close_window();
}

class Keys : public SimPc {};

// Peeking leaves the key in place, so the first read returns the same 0x4800. BIOS function 0
// reads and function 1 peeks; each is used twice.
TEST_F(Keys, WithoutHostEntriesKeysComeFromTheBios)
{
    sim::push_keys({0x4800, 0x1E61});
    const keyboard::PeekedKey peeked = keyboard::peek_key();
    EXPECT_TRUE(peeked.waiting);
    EXPECT_EQ(peeked.key.value, 0x4800);
    EXPECT_TRUE(peeked.key.is(keyboard::scan::up));
    EXPECT_EQ(keyboard::read_key().value, 0x4800);
    EXPECT_EQ(keyboard::read_key().value, 0x1E61);
    EXPECT_FALSE(keyboard::peek_key().waiting);
    EXPECT_EQ(sim::keyboard_calls(0x00), 2u);
    EXPECT_EQ(sim::keyboard_calls(0x01), 2u);
}

struct EntryCase {
    bool read_entry;
    bool peek_entry;
};

TEST_F(Keys, EachOperationTestsOnlyItsOwnHostEntry)
{
    const platform::FarPtr peek_at{0x0FFC, 0x3000};
    const platform::FarPtr read_at{0x0FF8, 0x3000};
    // The fourth combination, neither entry, is the test above. The ifs below only set entries, so
    // each round relies on starting with both empty.
    for (const EntryCase c : {EntryCase{true, true}, EntryCase{true, false}, EntryCase{false, true}}) {
        sim::reset();
        // The three sources hold different keys, so a value shows where it came from: 0x011B from
        // the BIOS, 0x1C0D from the read entry, 0x3B00 from the peek entry.
        sim::push_keys({0x011B});
        sim::place_entry(read_at, [] { return platform::FarCallResult{0x1C0D, false}; });
        sim::place_entry(peek_at, [] { return platform::FarCallResult{0x3B00, false}; });
        if (c.read_entry) {
            keyboard::host_link.read_key_entry = read_at;
        }
        if (c.peek_entry) {
            keyboard::host_link.peek_key_entry = peek_at;
        }
        EXPECT_EQ(keyboard::peek_key().key.value, c.peek_entry ? 0x3B00 : 0x011B);
        EXPECT_EQ(keyboard::read_key().value, c.read_entry ? 0x1C0D : 0x011B);
        // A linked entry replaces the BIOS call completely; the other operation still goes to the
        // BIOS unless its own entry is linked.
        EXPECT_EQ(sim::keyboard_calls(0x00), c.read_entry ? 0u : 1u);
        EXPECT_EQ(sim::keyboard_calls(0x01), c.peek_entry ? 0u : 1u);
        EXPECT_EQ(sim::entry_calls(read_at), c.read_entry ? 1u : 0u);
    }
}

TEST(KeyCodes, EscapeNeedsAScanCodeAndUpperCaseOnlyTouchesLetters)
{
    EXPECT_TRUE(keyboard::KeyCode{0x011B}.is_escape());
    EXPECT_FALSE(keyboard::KeyCode{0x001B}.is_escape());    // Alt + keypad 27
    EXPECT_TRUE(keyboard::KeyCode{0x320D}.is_enter());      // Ctrl-M
    EXPECT_TRUE(keyboard::KeyCode{0x2308}.is_backspace());  // Ctrl-H
    // Covers every byte value, so neighbours of the range such as "{" and the accented letters
    // above 127 are shown to stay unchanged.
    for (int c = 0; c < 256; ++c) {
        const uint8_t expected = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : static_cast<uint8_t>(c);
        EXPECT_EQ(keyboard::to_upper(static_cast<uint8_t>(c)), expected) << c;
    }
}

}  // namespace
