// The menu selector, and the bar and neighbour moves it shares with forms.
#pragma once

#include <stdint.h>

#include "dialogs/specs.h"
#include "keyboard/keyboard.h"

namespace dialogs {

// Opens the menu's window with its text, lets the bar move from item
// `start` by the neighbours, and returns the chosen item counted from 1:
// by Enter, or at once by a hot key (either case), Esc standing for
// escape_key. The menu's command key calls its command on the item under
// the bar and the menu goes on, redrawn when the command says so. The
// window is closed again before it returns. A window that
// cannot be opened reads no key and gives what Esc would.
[[nodiscard]] uint8_t run_menu(const MenuSpec& menu, uint8_t start);

// The run state that menus and forms move through.
struct Highlight {
    uint8_t current = 0;
    uint8_t previous = 0;
};

// Paints `width` cells from (row, col) of the current window; a field with
// a wrap width is painted `wrap_width` cells a row in its band.
void paint_entry(uint8_t row, uint8_t col, uint8_t width, uint8_t wrap_width, uint8_t attribute);

// The current entry after `key`: Up, Down or Enter, Left or Ctrl-Left,
// Right or Ctrl-Right lead to the neighbours; other keys change nothing.
uint8_t follow_neighbour(const Neighbours& neighbours, uint8_t current, keyboard::KeyCode key);

}  // namespace dialogs
