// The text renderer: escapes, wrapping, inserts, and where the cursor ends.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/host/screen_support.h"

namespace {

using screen::window_state;
using testing_support::ScreenPc;

// Texts that other texts refer to live as long as the program, as on DOS.
char target_a[64];
char target_b[64];
char outer[600];

class Renderer : public ScreenPc {
protected:
    // A window of rows 5..7, columns 10..19, attribute 17h.
    void SetUp() override
    {
        ScreenPc::SetUp();
        ASSERT_TRUE(screen::open_window({5, 10, 7, 19}, 0x17, 0x17));
        // Entry n is 0x40 + n, so an attribute read back from the screen tells which entry chose
        // it, and none can be mistaken for the window's own 0x17.
        palette = screen::Palette{{0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}};
    }
    static platform::FarPtr place(char (&buffer)[64], const std::string& bytes)
    {
        bytes.copy(buffer, sizeof buffer - 1);
        buffer[bytes.size()] = 0;
        return platform::far_of(buffer);
    }
    // Copies by length, not up to a zero, so a zero inside an escape still reaches the renderer;
    // the closing zero goes after the last byte.
    void print(const std::string& bytes)
    {
        bytes.copy(outer, sizeof outer - 1);
        outer[bytes.size()] = 0;
        screen::print_text(platform::far_of(outer), palette);
    }
    // Low byte first, as the PC keeps a word in memory: 0x1234 becomes the bytes 34 12.
    static std::string word(uint16_t w) { return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }
    // clang-format off
    static std::string near_escape(char kind, platform::FarPtr target) { return std::string("\xFF") + kind + word(target.offset); }
    // Six bytes: FF, the kind, the offset, the segment. The near form ends after the offset, so it
    // cannot say which segment it means.
    static std::string far_escape(char kind, platform::FarPtr target)
    {
        return std::string("\xFF") + kind + word(target.offset) + word(target.segment);
        // clang-format on
    }
    screen::Palette palette;
};

// Twenty-five letters in rows of ten make 10 + 10 + 5, so the cursor ends on the third row at
// column 10 + 5 = 15.
TEST_F(Renderer, WrapsByCharacterAndLeavesTheCursorAfterTheText)
{
    print("ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(text(5, 10, 10), "ABCDEFGHIJ");
    EXPECT_EQ(text(6, 10, 10), "KLMNOPQRST");
    EXPECT_EQ(text(7, 10, 5), "UVWXY");
    EXPECT_EQ(window_state.cursor_row, 7);
    EXPECT_EQ(window_state.cursor_col, 15);
    EXPECT_EQ(sim::cursor_position(), 7 << 8 | 15);
    EXPECT_EQ(window_state.attribute, 0x17);
}

TEST_F(Renderer, FilledRowLeavesTheCursorAtTheNextRowsLeftEdge)
{
    print("0123456789");
    EXPECT_EQ(sim::cursor_position(), 6 << 8 | 10);
    // Only the window's own cursor is moved; the hardware cursor is still on row 6, so the text
    // lands right only if drawing starts from window_state.
    window_state.cursor_row = 7;
    window_state.cursor_col = 10;
    print("0123456789");  // the bottom row: the cursor stays on it
    EXPECT_EQ(sim::cursor_position(), 7 << 8 | 10);
}

TEST_F(Renderer, NeverScrollsPastTheBottomRow)
{
    window_state.cursor_row = 7;
    // Each line end on the bottom row goes back to its left edge, and the next text overwrites the
    // last. Had the window scrolled for both, "first" would now stand in row 5.
    print("first\nX\r\nsecond");
    EXPECT_EQ(text(7, 10, 10), "second    ");
    EXPECT_EQ(text(5, 10, 10), std::string(10, ' '));
}

struct EscapeCase {
    const char* what;
    std::string text;
    std::string row5;    // characters of the window's first row
    std::string attrs5;  // their attributes, one hex pair each
};

std::string attributes_of_row(uint8_t row, uint8_t count)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t col = 10; col < 10 + count; ++col) {
        // A cell is the character byte followed by its attribute byte, hence the + 1; the segment
        // times 16 gives the linear address.
        const uint8_t* at = sim::memory() + sim::text_segment() * 16 + screen::cell_offset(row, col) + 1;
        s += hex[*at >> 4];
        s += hex[*at & 15];
        s += ' ';
    }
    return s;
}

// FF is followed by a code or a count. C0 to C7 choose a palette entry, C8 the window's attribute;
// 04, FF and 00 are counts for the character after them. With "abc" drawn, a count of 255 fills
// the seven columns left and does not wrap. Literals are split after an escape such as \xC3
// because a following "b" would be read as another hex digit.
TEST_F(Renderer, EscapeCodes)
{
    // clang-format off
    const EscapeCase cases[] = {
        {"palette entries and back to the window's attribute", "a\xFF\xC3" "b\xFF\xC0" "c\xFF\xC8" "d",
         "abcd      ", "17 43 40 17 17 17 17 17 17 17 "},
        {"a repeat", "\xFF\x04*x", "****x     ", "17 17 17 17 17 17 17 17 17 17 "},
        {"a repeat cut at the right edge", "abc\xFF\xFF\xC4", "abc\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
         "17 17 17 17 17 17 17 17 17 17 "},
        {"a repeat of nothing eats its character", std::string("a\xFF") + '\0' + "Zb", "ab        ",
         "17 17 17 17 17 17 17 17 17 17 "},
        {"control codes are characters", "\x09\x08\x07\x1B", "\x09\x08\x07\x1B      ",
         "17 17 17 17 17 17 17 17 17 17 "},
        {"a rule in the frame attribute", "\xFF\xC7\xFF\xFF\xC4\xFF\xC0x", "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",
         "47 47 47 47 47 47 47 47 47 47 "},
    };
    // clang-format on
    for (const EscapeCase& c : cases) {
        // Each case expects to start at the window's top left corner on blanks of attribute 0x17,
        // whatever the case before it drew.
        screen::clear_window();
        print(c.text);
        EXPECT_EQ(text(5, 10, 10), c.row5) << c.what;
        EXPECT_EQ(attributes_of_row(5, 10), c.attrs5) << c.what;
    }
    // After the rule the text goes on at the next row's left edge.
    EXPECT_EQ(character(6, 10), 'x');
    EXPECT_EQ(attribute(6, 10), 0x40);
}

TEST_F(Renderer, WindowAttributeDiffersFromEntryZero)
{
    // Differs from both the 0x17 the window was opened with and entry 0, so C8 can give 1F only by
    // reading the window's present attribute.
    window_state.attribute = 0x1F;
    // clang-format off
    print("\xFF\xC2" "a\xFF\xC8" "b\xFF\xC0" "c");
    // clang-format on
    EXPECT_EQ(attributes_of_row(5, 3), "42 1F 40 ");
}

TEST_F(Renderer, InsertGoesOnAfterItsEscapeAndContinueEndsOnlyTheInsertedText)
{
    const platform::FarPtr b = place(target_b, "cont");
    const platform::FarPtr a = place(target_a, "in" + near_escape('\xC9', b) + "lost");
    // The insert draws "in", continues into "cont" and never comes back for "lost", yet this text
    // resumes at ">". The far insert then adds "cont" again, so "<incont>cont!" fills row 5 and
    // leaves three characters for row 6.
    print("<" + near_escape('\xCB', a) + ">" + far_escape('\xCC', b) + "!");
    EXPECT_EQ(text(5, 10, 10), "<incont>co");
    EXPECT_EQ(text(6, 10, 3), "nt!");
}

TEST_F(Renderer, InsertedTextUsesTheAttributeCurrentAtTheEscapeAndTheCallersPalette)
{
    const platform::FarPtr a = place(target_a, "n\xFF\xC1m");
    // "n" takes over entry 2, then the insert switches to entry 1. "z" is still 41, so the end of
    // an insert does not undo its attribute change.
    print("\xFF\xC2" + near_escape('\xCB', a) + "z");
    EXPECT_EQ(text(5, 10, 3), "nmz");
    EXPECT_EQ(attributes_of_row(5, 3), "42 41 41 ");
}

TEST_F(Renderer, FarContinueLeavesTheRestUndrawn)
{
    const platform::FarPtr b = place(target_b, "far");
    print("x" + far_escape('\xCA', b) + "never");
    EXPECT_EQ(text(5, 10, 10), "xfar      ");
}

TEST_F(Renderer, InsertsDeeperThan255AreSkipped)
{
    // A text that inserts itself: 255 levels open, the 256th is skipped, and
    // each level then draws its tail once on the way out.
    const platform::FarPtr self = platform::far_of(target_a);
    const std::string escape = near_escape('\xCB', self);
    place(target_a, escape + ".");
    // The fixture's window has only 30 cells; 255 dots need the full screen to be counted without
    // overwriting one another.
    ASSERT_TRUE(screen::open_window({0, 0, 24, 79}, 0x07, 0x07));
    print(escape);
    int dots = 0;
    for (uint8_t row = 0; row < 25; ++row) {
        for (uint8_t col = 0; col < 80; ++col) {
            dots += character(row, col) == '.' ? 1 : 0;
        }
    }
    EXPECT_EQ(dots, 255);
    screen::close_window();
}

TEST_F(Renderer, ShowTextBlockOpensFramesBlanksAndDraws)
{
    static constexpr screen::WindowSpec spec{{10, 30, 14, 50}, &screen::colour_palette_b};
    static constexpr char words[] = "Hello\xFF\xC2!";
    const screen::TextBlock block = screen::text_block(spec, words);
    ASSERT_TRUE(screen::show_text_block(block, true));
    EXPECT_EQ(cell(10, 30), 0x1BDA);
    // The frame takes the outermost cells, so the text starts one row and one column inside the
    // window. "!" is the sixth character, at column 31 + 5 = 36, and has entry 2's attribute.
    EXPECT_EQ(text(11, 31, 6), "Hello!");
    EXPECT_EQ(attribute(11, 31), 0x1E);
    EXPECT_EQ(attribute(11, 36), 0x4E);
    EXPECT_EQ(attribute(13, 49), 0x1E);
    EXPECT_EQ(window_state.top, 11);
    screen::close_window();

    // With memory refused the window cannot open, and the call must report that and leave the
    // screen's bytes as they were.
    sim::refuse_memory_requests(8);
    const std::string before = screen_bytes();
    EXPECT_FALSE(screen::show_text_block(block, true));
    EXPECT_EQ(screen_bytes(), before);
}

}  // namespace
