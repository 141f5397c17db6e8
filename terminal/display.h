// The simulated text screen drawn in a terminal: each cell's glyph and
// attribute as characters and SGR sequences, only the cells that changed
// since the last drawing, and the cursor as the BIOS has it.
#pragma once

#include <stdint.h>

#include <string>

namespace terminal {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr int screen_cells = screen_rows * screen_columns;

enum class Colours : uint8_t {
    sixteen,  // bright foregrounds as 90-97
    eight,    // bright foregrounds as bold
    none,     // monochrome attributes: bold, reverse and blink only
};

struct Cursor {
    uint8_t row = 0;
    uint8_t column = 0;
    bool visible = true;
    bool block = false;  // else an underline
};

// The cursor that the BIOS data area describes: the position word of page 0
// (column, row) and the type word (start line high, end line low).
Cursor bios_cursor(uint16_t position, uint16_t type);

// The SGR sequence for one attribute byte.
std::string sgr(uint8_t attribute, Colours colours);

class Display {
public:
    Display(Colours colours, bool utf8, bool cursor_shapes)
        : colours_(colours), utf8_(utf8), cursor_shapes_(cursor_shapes)
    {
    }

    // What brings the terminal from the last drawing to `cells` (character,
    // attribute; 4,000 bytes) and `cursor`.
    std::string update(const uint8_t* cells, Cursor cursor);
    // The next update draws every cell again (after a clear or a notice).
    void invalidate() { drawn_ = false; }

private:
    void put_glyph(std::string& out, uint8_t character, uint8_t attribute) const;

    Colours colours_;
    bool utf8_;
    bool cursor_shapes_;
    bool drawn_ = false;
    uint8_t shown_[screen_cells * 2] = {};
    Cursor cursor_;
};

}  // namespace terminal
