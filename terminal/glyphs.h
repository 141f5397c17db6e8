// Code page 437 as a terminal shows it: each of the 256 glyphs as its
// Unicode character, and a plain ASCII stand-in for terminals whose locale
// is not UTF-8.
#pragma once

#include <stdint.h>

#include <string>

namespace terminal {

// The character a display shows for `byte` (00h as a blank).
char32_t unicode_of(uint8_t byte);
// A printable ASCII character that looks like the glyph.
char ascii_of(uint8_t byte);
// The code page 437 byte that shows `c`; false when none does. A blank
// comes back as 20h, not 00h.
bool cp437_of(char32_t c, uint8_t& byte);
// `c` as UTF-8, appended to `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace terminal
