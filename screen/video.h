// The text screen itself: where its buffer lies, the set-up at start, and
// one BIOS video call per operation the window code needs.
#pragma once

#include <stdint.h>

#include "screen/geometry.h"
#include "screen/state.h"

namespace screen {

constexpr uint8_t screen_columns = 80;
constexpr uint8_t screen_rows_max = 50;  // no window reaches below a 50-line screen

// Once at start-up: the screen buffer, the normal cursor, the BIOS's cursor
// emulation on 43- and 50-line screens.
void init_video();

// One BIOS video call each.
void set_video_mode(uint8_t mode);
uint8_t get_video_mode();
void set_cursor_shape(uint16_t shape);
void set_cursor_pos(uint8_t row, uint8_t col);
uint16_t get_cursor_pos();  // row high byte, column low byte
void write_char_attr(uint8_t character, uint8_t attribute, uint16_t count);
// `lines` 0 blanks the whole area.
void scroll_window_up(uint8_t lines, uint8_t attribute, const Rect& area);

// The screen buffer's byte offset of a cell.
constexpr uint16_t cell_offset(uint8_t row, uint8_t col)
{
    return static_cast<uint16_t>((row * screen_columns + col) * 2);
}

}  // namespace screen
