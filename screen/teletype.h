// Characters written into the current window the way a terminal writes
// them, and attribute bars painted over cells without touching characters.
#pragma once

#include <stdint.h>

namespace screen {

// TAB to the next absolute multiple of 8, the rest through tty_out.
void tty_putc(uint8_t character);
// BEL, BS, LF, FF and CR act; every other code is drawn. Wraps and scrolls.
void tty_out(uint8_t character);
// Only BS, LF and CR act; every other code, BEL and TAB included, is drawn.
void tty_echo(uint8_t character);

// `length` cells from (row, col), continuing at `col` on the next rows
// where column `right` cuts them (the window's right bound, or one past a
// field's band); the cell at `right` itself is never painted. Nothing for
// a length of 0 or col not left of `right`.
void paint_bar(uint8_t row, uint8_t col, uint16_t length, uint8_t attribute, uint8_t right);
// `count` consecutive cells of the screen buffer, past column 79 onto the
// next row, never past the buffer's last row.
void paint_attributes(uint8_t row, uint8_t col, uint16_t count, uint8_t attribute);

// Where a bell would ring; it stays silent.
void bell_hook();

}  // namespace screen
