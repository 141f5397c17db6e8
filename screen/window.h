// The current window and the stack of overlapping windows, each saving the
// cells beneath it in a DOS memory block.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "screen/geometry.h"
#include "screen/state.h"
#include "screen/video.h"

namespace screen {

// Saves the cells under the window and the current WindowState, then makes
// the window current, blank, with the cursor at its top-left cell. Fails
// when DOS has no memory for the save area (after the DOS error box) or
// when the window does not lie on the screen; nothing changes then.
[[nodiscard]] bool open_window(const Rect& area, uint8_t attribute, uint8_t frame_attribute);
// Closes the newest window: cells, WindowState and hardware cursor come back.
void close_window();
// The code page 437 characters of a frame: single lines, the bottom edge
// double.
namespace frame_glyph {
constexpr uint8_t top_left = 0xDA;
constexpr uint8_t top_right = 0xBF;
constexpr uint8_t bottom_left = 0xD4;
constexpr uint8_t bottom_right = 0xBE;
constexpr uint8_t top_edge = 0xC4;
constexpr uint8_t bottom_edge = 0xCD;
constexpr uint8_t side = 0xB3;
}  // namespace frame_glyph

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
[[nodiscard]] WindowMark window_mark();
void close_windows_to(WindowMark mark);

// A DOS memory block of `size` bytes (offset 0 of its segment), or null
// after the DOS error box.
[[nodiscard]] platform::FarPtr alloc_block(uint32_t size);
void free_block(platform::FarPtr block);

}  // namespace screen
