// The screen subsystem's state in one record, as DOS loads the program,
// and the types it is made of. The simulated PC's reset assigns a fresh
// one; on DOS every run starts from a fresh image.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "screen/geometry.h"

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

    constexpr Rect area() const { return Rect{top, left, bottom, right}; }
    constexpr Position cursor() const { return Position{cursor_row, cursor_col}; }
    constexpr void set_area(const Rect& r)
    {
        top = r.top;
        left = r.left;
        bottom = r.bottom;
        right = r.right;
    }
};

// A window over `area` with its output position at `cursor`.
constexpr WindowState window_over(const Rect& area, Position cursor, uint8_t attribute, uint8_t frame_attribute)
{
    return WindowState{attribute, cursor.row,  cursor.col, area.top,
                       area.left, area.bottom, area.right, frame_attribute};
}

// Eight attributes with fixed roles, which the escapes FF C0 to FF C7 of
// a text name by number and the program's code by name.
struct Palette {
    uint8_t entry[8] = {};

    constexpr uint8_t text() const { return entry[0]; }
    // Fields; in palette_a also the error box and the picker's bar.
    constexpr uint8_t field() const { return entry[1]; }
    // The menu's bar, and key names in texts.
    constexpr uint8_t bar() const { return entry[2]; }
    constexpr uint8_t current_field() const { return entry[3]; }
    constexpr uint8_t warning_title() const { return entry[6]; }
    // Frames, and the rules across menus and forms.
    constexpr uint8_t frame() const { return entry[7]; }
};
inline constexpr Palette colour_palette_a = {{0x1E, 0x19, 0x4E, 0x07, 0x07, 0x07, 0x07, 0x1B}};
inline constexpr Palette colour_palette_b = {{0x1E, 0x19, 0x4E, 0x6E, 0x07, 0x07, 0x07, 0x1B}};
inline constexpr Palette mono_palette_a = {{0x0F, 0x07, 0x70, 0x07, 0x07, 0x07, 0x07, 0x0F}};
inline constexpr Palette mono_palette_b = {{0x0F, 0x07, 0x07, 0x70, 0x07, 0x07, 0x07, 0x0F}};

constexpr uint16_t mono_segment = 0xB000;
constexpr uint16_t mono_cursor_shape = 0x0C0D;

// The cell that the teletype's last character left the cursor on, so that
// a run of characters costs one store each.
struct CellCache {
    uint8_t row = 0;
    uint8_t col = 0;
    uint16_t offset = 0;
};

struct State {
    uint16_t screen_segment = mono_segment;            // B000h (mode 7), B800h, or a multitasker's buffer
    uint16_t normal_cursor_shape = mono_cursor_shape;  // start line high byte, end line low byte
    WindowState window_state;
    platform::FarPtr window_stack;  // the newest window's save block; null: none open
    // The depth of the stack as its newest record tells it (0 when empty):
    // set from the record on every push and pop, never counted apart from it.
    uint8_t window_depth = 0;
    CellCache cell_cache;
    Palette palette_a = colour_palette_a;  // protocol menu, help texts, error box
    Palette palette_b = colour_palette_b;  // setup form, file picker, warnings
    // Set while the error box is up: a failed allocation for its own
    // window must not ask for the box again.
    bool box_showing = false;
};
extern State state;
inline constexpr uint16_t& screen_segment = state.screen_segment;
inline constexpr uint16_t& normal_cursor_shape = state.normal_cursor_shape;
inline constexpr WindowState& window_state = state.window_state;
inline constexpr Palette& palette_a = state.palette_a;
inline constexpr Palette& palette_b = state.palette_b;

}  // namespace screen
