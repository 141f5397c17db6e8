// The DOS error box: DOS's message for an error code in a small framed box
// in the middle of the screen, until a key is pressed.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace screen {

// Codes 1 to 18 (DOS's errors) and 19 to 31 (critical errors that the
// program's own handler failed a call with, platform::dos_error::is_critical)
// show their text and wait for a key; other codes show the empty box and
// remove it at once. The screen and the caller's window come
// back as they were. When the box's own window cannot be had, it is skipped.
// A `name` goes in the top frame line, drawn literally; one too long for
// the line keeps its end behind "...". Without one the frame is whole.
void show_dos_error(uint8_t code, const char* name = nullptr);

// A critical error that a call of the program's failed with
// (platform::dos_error::is_critical) in the box, where DOS would have drawn
// its prompt; true when `error` was one.
bool show_critical_error(uint16_t error);

// DOS's message for `code` with its CR LF, for a box of the caller's own;
// a code without one gives "UNKNOWN ERROR".
[[nodiscard]] platform::FarPtr dos_error_message(uint16_t code);

}  // namespace screen
