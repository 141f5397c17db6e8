// Teletype output and attribute bars, as they land in the screen's cells.
#include <gtest/gtest.h>

#include <string>

#include "screen/teletype.h"
#include "screen/window.h"
#include "tests/host/screen_support.h"

namespace {

using screen::window_state;
using testing_support::ScreenPc;

class Teletype : public ScreenPc {
protected:
    // A window of rows 2..4, columns 10..19, in attribute 1Eh.
    void SetUp() override
    {
        // The base class prepares the screen before a window can be opened on it. The window is
        // ten columns by three rows, so ten characters fill a row and thirty fill it all.
        ScreenPc::SetUp();
        ASSERT_TRUE(screen::open_window({2, 10, 4, 19}, 0x1E, 0x1E));
    }
    static void out(const std::string& s)
    {
        // The cast keeps characters from 80h up from turning negative where char is signed.
        for (char c : s) {
            screen::tty_out(static_cast<uint8_t>(c));
        }
    }
    // The same loop through tty_putc, which is the entry that expands tabs.
    static void put(const std::string& s)
    {
        for (char c : s) {
            screen::tty_putc(static_cast<uint8_t>(c));
        }
    }
    // Moves the position kept in window_state and the hardware cursor together, so that output
    // starts from a state in which both agree.
    static void at(uint8_t row, uint8_t col)
    {
        window_state.cursor_row = row;
        window_state.cursor_col = col;
        screen::set_cursor_pos(row, col);
    }
};

TEST_F(Teletype, WrapsAtTheRightEdgeAndScrollsAtTheBottomAtOnce)
{
    // Twenty characters fill rows 2 and 3. The cursor is then already on row 4: the wrap comes
    // with the character that fills the last cell, not with the one after it.
    out("0123456789abcdefghij");
    EXPECT_EQ(text(2, 10, 10), "0123456789");
    EXPECT_EQ(text(3, 10, 10), "abcdefghij");
    EXPECT_EQ(window_state.cursor_row, 4);
    EXPECT_EQ(window_state.cursor_col, 10);
    out("ABCDEFGHIJ");  // the bottom-right cell scrolls the window at once
    EXPECT_EQ(text(2, 10, 10), "abcdefghij");
    EXPECT_EQ(text(3, 10, 10), "ABCDEFGHIJ");
    EXPECT_EQ(text(4, 10, 10), std::string(10, ' '));
    EXPECT_EQ(attribute(4, 15), 0x1E);
    // The cursor position packs the row into the high byte and the column into the low one, here
    // 040Ah.
    EXPECT_EQ(sim::cursor_position(), 4 << 8 | 10);
    EXPECT_EQ(text(2, 0, 10), std::string(10, ' '));  // nothing outside the window moved
}

TEST_F(Teletype, OneRowWindowBlanksWhenItsLastCellIsFilled)
{
    // Opened on top of the fixture's window and closed again at the end. Its five cells are filled
    // by "abcde", and as the only row is also the bottom one, the scroll takes the text away at
    // once.
    ASSERT_TRUE(screen::open_window({10, 0, 10, 4}, 0x70, 0x70));
    out("abcde");
    EXPECT_EQ(text(10, 0, 5), "     ");
    EXPECT_EQ(window_state.cursor_col, 0);
    screen::close_window();
}

struct ControlCase {
    const char* what;
    uint8_t row, col;  // start
    std::string typed;
    uint8_t end_row, end_col;
    uint8_t blank_row, blank_col;  // a cell that must be blank afterwards
};

TEST_F(Teletype, ControlCharacters)
{
    const ControlCase cases[] = {
        {"BS at the left edge blanks the row above's last cell", 3, 10, "\b", 2, 19, 2, 19},
        {"BS at the top-left cell stays", 2, 10, "\b", 2, 10, 2, 10},
        {"BS inside a row", 3, 15, "\b", 3, 14, 3, 14},
        {"CR keeps the row", 3, 15, "\r", 3, 10, 3, 15},
        {"LF keeps the column", 2, 15, "\n", 3, 15, 3, 15},
        {"BEL moves nothing", 3, 12, "\a", 3, 12, 3, 12},
    };
    for (const ControlCase& c : cases) {
        // Every case starts from a window full of x, so that a blanked cell stands out and an
        // untouched one can be recognised.
        screen::clear_window();
        for (uint8_t r = 2; r <= 4; ++r) {
            at(r, 10);
            out("xxxxxxxxx");  // nine, so that nothing wraps
            at(r, 19);
            // The last cell is filled by tty_echo on its own: a tenth character through tty_out
            // would wrap, and on row 4 scroll the x rows away.
            screen::tty_echo('x');
        }
        at(c.row, c.col);
        out(c.typed);
        EXPECT_EQ(window_state.cursor_row, c.end_row) << c.what;
        EXPECT_EQ(window_state.cursor_col, c.end_col) << c.what;
        EXPECT_EQ(sim::cursor_position(), c.end_row << 8 | c.end_col) << c.what;
        // Only backspace erases. For the other characters the named cell must still hold its x,
        // which shows that they move the cursor without touching what is there.
        const bool blanked = c.typed == "\b";
        EXPECT_EQ(character(c.blank_row, c.blank_col), blanked ? ' ' : 'x') << c.what;
    }
}

TEST_F(Teletype, LineFeedOnTheBottomRowScrollsAndKeepsTheColumn)
{
    at(2, 12);
    out("top");
    at(3, 12);
    out("mid");
    at(4, 14);
    // Row 4 is the bottom, so "mid" moves up to row 2 and the empty row 4 to row 3. The cursor
    // stays in column 14 and does not return to the left edge at 10.
    out("\n");
    EXPECT_EQ(text(2, 12, 3), "mid");
    EXPECT_EQ(text(3, 12, 3), "   ");
    EXPECT_EQ(window_state.cursor_row, 4);
    EXPECT_EQ(window_state.cursor_col, 14);
}

// The end row is counted from row 10, where the tab starts, and blanks counts the cells erased on
// rows 10 and 11 together.
struct TabCase {
    uint8_t left, right, start_col;
    uint8_t end_rows_down, end_col, blanks;
};

TEST_F(Teletype, TabsStopAtAbsoluteMultiplesOfEight)
{
    // In the last case column 16 is a stop and the next, 24, lies beyond the right edge. Columns
    // 16 to 19 give 4 blanks, then columns 10 to 15 of the next row give 6, and the tab ends at
    // column 16 there: 10 in all.
    const TabCase cases[] = {
        {3, 40, 8, 0, 16, 8},     // already on a stop: a whole tab of blanks
        {3, 40, 3, 0, 8, 5},      // from a window's left edge at column 3
        {10, 19, 16, 1, 16, 10},  // wraps, and goes on to the next stop on the next row
    };
    for (const TabCase& c : cases) {
        ASSERT_TRUE(screen::open_window({10, c.left, 12, c.right}, 0x07, 0x07));
        for (uint8_t col = c.left; col <= c.right; ++col) {
            // Positioned anew for every cell because tty_echo moves the cursor on.
            at(10, col);
            screen::tty_echo('x');
            at(11, col);
            screen::tty_echo('x');
        }
        at(10, c.start_col);
        put("\t");
        EXPECT_EQ(window_state.cursor_row, 10 + c.end_rows_down) << int(c.start_col);
        EXPECT_EQ(window_state.cursor_col, c.end_col) << int(c.start_col);
        int blanks = 0;
        for (uint8_t row = 10; row <= 11; ++row) {
            for (uint8_t col = c.left; col <= c.right; ++col) {
                blanks += character(row, col) == ' ' ? 1 : 0;
            }
        }
        EXPECT_EQ(blanks, c.blanks) << int(c.start_col);
        screen::close_window();
    }
}

TEST_F(Teletype, EchoDrawsBellTabAndFormFeedAsCharacters)
{
    at(3, 10);
    // Tty_out and tty_putc act on some of these codes; here each takes one cell, so four of them
    // move the cursor from column 10 to 14. FFh checks that the top of the range is drawn too.
    for (uint8_t c : {uint8_t{0x07}, uint8_t{0x09}, uint8_t{0x0C}, uint8_t{0xFF}}) {
        screen::tty_echo(c);
    }
    EXPECT_EQ(text(3, 10, 4), "\x07\x09\x0C\xFF");
    EXPECT_EQ(window_state.cursor_col, 14);
}

TEST_F(Teletype, FormFeedClearsTheWindow)
{
    out("abc");
    out("\f");
    EXPECT_EQ(text(2, 10, 3), "   ");
    EXPECT_EQ(window_state.cursor_col, 10);
}

TEST_F(Teletype, BarContinuesOnTheNextRowsAndNeverPaintsTheRightCell)
{
    ASSERT_TRUE(screen::open_window({0, 0, 24, 79}, 0x07, 0x07));
    // Set directly, which narrows the limit without redrawing, so the cells around the bar keep
    // attribute 07h for comparison.
    window_state.right = 30;  // right - col = 10
    // The 25 cells are laid out as 10 + 10 + 5 on rows 5 to 7, each row starting again at column
    // 20 and ending at 29. Column 30, the right edge itself, stays unpainted.
    screen::paint_bar(5, 20, 25, 0x4E, window_state.right);
    for (uint8_t row = 5; row <= 7; ++row) {
        const uint8_t painted = row == 7 ? 5 : 10;
        for (uint8_t col = 19; col <= 31; ++col) {
            const bool inside = col >= 20 && col < 20 + painted;
            EXPECT_EQ(attribute(row, col), inside ? 0x4E : 0x07) << int(row) << "," << int(col);
        }
    }
    EXPECT_EQ(attribute(8, 20), 0x07);
    EXPECT_EQ(character(5, 20), ' ');  // characters stay

    // At column 30 the row has 30 - 30 = 0 cells to offer, so no number of rows could use up the
    // length.
    screen::paint_bar(10, 30, 5, 0x4E, window_state.right);  // col not left of right: nothing
    screen::paint_bar(10, 20, 0, 0x4E, window_state.right);
    EXPECT_EQ(attribute(10, 20), 0x07);
    EXPECT_EQ(attribute(10, 30), 0x07);
    screen::close_window();
}

TEST_F(Teletype, AttributeRunsGoOnPastColumn79ButNotPastTheBuffer)
{
    // Unlike a bar, a run ignores the window and follows the buffer: two cells end row 3 and the
    // other two begin row 4.
    screen::paint_attributes(3, 78, 4, 0x5F);
    EXPECT_EQ(attribute(3, 78), 0x5F);
    EXPECT_EQ(attribute(3, 79), 0x5F);
    EXPECT_EQ(attribute(4, 0), 0x5F);
    EXPECT_EQ(attribute(4, 1), 0x5F);
    EXPECT_EQ(attribute(4, 2), 0x07);
    // 50 rows of 80 cells at two bytes each make 8000 bytes, so this is the first cell past the
    // buffer, and after[1] is its attribute byte.
    const uint8_t* after = sim::memory() + sim::text_segment() * 16 + 8000;
    const uint8_t guard = after[1];
    // From row 49, column 70, only 10 cells are left, so 490 of the 500 must be dropped.
    screen::paint_attributes(49, 70, 500, 0x5F);
    EXPECT_EQ(after[1], guard);
}

}  // namespace
