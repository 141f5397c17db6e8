/*
 * Writes characters straight into screen memory at the current window's cursor and keeps that
 * cursor within the window's bounds. The teletype entries share window_state: a control moves the
 * cursor, and another code is drawn, advances it and may wrap or scroll. Each move ends by setting
 * the hardware cursor from the same fields. The painting functions stand apart: they take absolute
 * cells and leave cursor and characters alone.
 */
#include "screen/teletype.h"

#include "screen/state.h"
#include "screen/text_block.h"
#include "screen/window.h"

namespace screen {

namespace {

using namespace control;
constexpr uint16_t buffer_cells = uint16_t{screen_columns} * screen_rows_max;

constexpr CellCache& cached = state.cell_cache;

void move_hardware_cursor()
{
    set_cursor_pos(window_state.cursor_row, window_state.cursor_col);
}

// The cache is keyed by row and column, so a cursor moved by other code misses it and the offset
// is worked out afresh. After a draw it describes the next cell, two bytes on, though the cursor
// itself has not moved yet.
void draw_at_cursor(uint8_t character)
{
    const WindowState& w = window_state;
    if (w.cursor_row != cached.row || w.cursor_col != cached.col) {
        cached.offset = cell_offset(w.cursor_row, w.cursor_col);
        cached.row = w.cursor_row;
        cached.col = w.cursor_col;
    }
    platform::far_write16({cached.offset, screen_segment}, static_cast<uint16_t>(w.attribute << 8 | character));
    cached.offset = static_cast<uint16_t>(cached.offset + 2);
    ++cached.col;
}

void line_step()
{
    WindowState& w = window_state;
    ++w.cursor_row;
    if (w.cursor_row > w.bottom) {
        w.cursor_row = w.bottom;
        scroll_window_up(w.top == w.bottom ? 0 : 1, w.attribute, w.area());
    }
}

// From the left edge it goes to the right end of the row above; at the window's top left it stays
// and blanks that cell.
void destructive_backspace()
{
    WindowState& w = window_state;
    if (w.cursor_col != w.left) {
        --w.cursor_col;
    } else if (w.cursor_row != w.top) {
        --w.cursor_row;
        w.cursor_col = w.right;
    }
    draw_at_cursor(' ');
    move_hardware_cursor();
}

void draw_and_advance(uint8_t character)
{
    WindowState& w = window_state;
    draw_at_cursor(character);
    ++w.cursor_col;
    // The wrap comes right after the last column is drawn, so filling the bottom right cell
    // already scrolls the window.
    if (w.cursor_col > w.right) {
        w.cursor_col = w.left;
        line_step();
    }
    move_hardware_cursor();
}

// BS, LF and CR, the controls that both teletype entries obey.
bool moved(uint8_t character)
{
    switch (character) {
    case backspace:
        destructive_backspace();
        return true;
    case line_feed:
        line_step();
        move_hardware_cursor();
        return true;
    case carriage_return:
        window_state.cursor_col = window_state.left;
        move_hardware_cursor();
        return true;
    default:
        return false;
    }
}

}  // namespace

void tty_putc(uint8_t character)
{
    if (character != tab) {
        tty_out(character);
        return;
    }
    // Tests after writing, so a tab on a stop still moves: column 5 gets three blanks, column 8
    // gets eight.
    do {
        tty_out(' ');
    } while (window_state.cursor_col % 8 != 0);
}

void tty_out(uint8_t character)
{
    if (character == bell) {
        bell_hook();
        return;
    }
    if (character == form_feed) {
        clear_window();
        return;
    }
    if (!moved(character)) {
        draw_and_advance(character);
    }
}

void tty_echo(uint8_t character)
{
    if (!moved(character)) {
        draw_and_advance(character);
    }
}

void paint_bar(uint8_t row, uint8_t col, uint16_t length, uint8_t attribute, uint8_t right)
{
    if (length == 0 || col >= right) {
        return;
    }
    // With col 20, right 79 and length 100, the span is 59: 59 cells here, then 41 on the next
    // row.
    const uint16_t span = static_cast<uint16_t>(right - col);
    for (;;) {
        paint_attributes(row, col, length < span ? length : span, attribute);
        if (length <= span) {
            return;
        }
        length = static_cast<uint16_t>(length - span);
        ++row;
    }
}

void paint_attributes(uint8_t row, uint8_t col, uint16_t count, uint8_t attribute)
{
    uint16_t cell = static_cast<uint16_t>(row * screen_columns + col);
    for (; count > 0 && cell < buffer_cells; --count, ++cell) {
        // The attribute is the odd byte of each two-byte cell.
        platform::far_write8({static_cast<uint16_t>(cell * 2 + 1), screen_segment}, attribute);
    }
}

void bell_hook() {}

}  // namespace screen
