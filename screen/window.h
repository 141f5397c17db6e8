// The text screen: where its buffer lies, the current window, and the stack
// of overlapping windows, each saving the cells beneath it.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace screen {

// The current window, in absolute screen coordinates with inclusive bounds.
// Dialogs read and set its fields directly.
struct WindowState {
    uint8_t attribute = 0x07;
    uint8_t cursor_row = 0;
    uint8_t cursor_col = 0;
    uint8_t top = 0;
    uint8_t left = 0;
    uint8_t bottom = 24;
    uint8_t right = 79;
    uint8_t frame_attribute = 0x07;
};
extern WindowState window_state;

constexpr uint8_t screen_columns = 80;
constexpr uint8_t screen_rows_max = 50;  // no window reaches below a 50-line screen

extern uint16_t screen_segment;       // B000h (mode 7), B800h, or a multitasker's buffer
extern uint16_t normal_cursor_shape;  // start line high byte, end line low byte

// Once at start-up: the screen buffer, the normal cursor, the BIOS's cursor
// emulation on 43- and 50-line screens.
void init_video();

// Saves the cells under the window and the current WindowState, then makes
// the window current, blank, with the cursor at its top-left cell. Fails
// when DOS has no memory for the save area (after the DOS error box) or
// when the window does not lie on the screen; nothing changes then.
bool open_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute,
                 uint8_t frame_attribute);
// Closes the newest window: cells, WindowState and hardware cursor come back.
void close_window();
// A frame on the window's outer cells, then the window shrinks inside it.
// Windows smaller than 2 x 2 get none.
void draw_frame();
// Blanks the window in its attribute; cursor to the top-left cell.
void clear_window();

// How a dialog closes exactly the windows it opened, whether or not each
// open succeeded: take a mark first, close back to it at the end.
struct WindowMark {
    uint8_t depth = 0;
};
WindowMark window_mark();
void close_windows_to(WindowMark mark);

// A DOS memory block of `size` bytes (offset 0 of its segment), or null
// after the DOS error box.
platform::FarPtr alloc_block(uint32_t size);
void free_block(platform::FarPtr block);

// One BIOS video call each.
void set_video_mode(uint8_t mode);
uint8_t get_video_mode();
void set_cursor_shape(uint16_t shape);
void set_cursor_pos(uint8_t row, uint8_t col);
uint16_t get_cursor_pos();  // row high byte, column low byte
void write_char_attr(uint8_t character, uint8_t attribute, uint16_t count);
void scroll_window_up(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right);

// The screen buffer's byte offset of a cell.
constexpr uint16_t cell_offset(uint8_t row, uint8_t col)
{
    return static_cast<uint16_t>((row * screen_columns + col) * 2);
}

}  // namespace screen
