#include "terminal/display.h"

#include <stdio.h>

#include "terminal/glyphs.h"

namespace terminal {

namespace {

constexpr uint8_t hidden_bit = 0x20;  // in the start line of the cursor type

// The PC's colour numbers (blue 1, red 4) in ANSI's order (red 1, blue 4).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void move_to(std::string& out, int row, int column)
{
    char text[16] = {};
    snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
    out += text;
}

// A monochrome display's cells: foreground and background both black is
// blank, black on white is reverse, everything else is drawn as normal.
bool mono_blank(uint8_t attribute)
{
    return (attribute & 0x77) == 0;
}

}  // namespace

Cursor bios_cursor(uint16_t position, uint16_t type)
{
    Cursor c;
    c.column = static_cast<uint8_t>(position & 0xFF);
    c.row = static_cast<uint8_t>(position >> 8);
    const uint8_t first = static_cast<uint8_t>(type >> 8);
    const uint8_t last = static_cast<uint8_t>(type & 0x1F);
    c.visible = (first & hidden_bit) == 0 && c.row < screen_rows && c.column < screen_columns;
    c.block = (first & 0x1F) * 2 <= last;
    return c;
}

std::string sgr(uint8_t attribute, Colours colours)
{
    const int foreground = attribute & 0x0F;
    const int background = attribute >> 4 & 0x07;
    const bool blink = (attribute & 0x80) != 0;
    std::string out = "\x1b[0";
    if (colours == Colours::none) {
        if ((attribute & 0x08) != 0) {
            out += ";1";
        }
        if (blink) {
            out += ";5";
        }
        if (background == 7 && (foreground & 7) == 0) {
            out += ";7";
        }
        return out + "m";
    }
    const bool bright = foreground >= 8;
    if (bright && colours == Colours::eight) {
        out += ";1";
    }
    if (blink) {
        out += ";5";
    }
    const int fg = ansi_colour[foreground & 7];
    const int fg_code = bright && colours == Colours::sixteen ? 90 + fg : 30 + fg;
    char codes[32] = {};
    snprintf(codes, sizeof codes, ";%d;%dm", fg_code, 40 + ansi_colour[background]);
    return out + codes;
}

void Display::put_glyph(std::string& out, uint8_t character, uint8_t attribute) const
{
    if (colours_ == Colours::none && mono_blank(attribute)) {
        character = ' ';
    }
    if (utf8_) {
        append_utf8(out, unicode_of(character));
    } else {
        out += ascii_of(character);
    }
}

std::string Display::update(const uint8_t* cells, Cursor cursor)
{
    std::string out;
    int at = -1;         // the terminal's cursor after the last glyph sent
    int attribute = -1;  // the attribute last sent in this update
    for (int cell = 0; cell < screen_cells; ++cell) {
        const uint8_t character = cells[cell * 2];
        const uint8_t attr = cells[cell * 2 + 1];
        if (drawn_ && shown_[cell * 2] == character && shown_[cell * 2 + 1] == attr) {
            continue;
        }
        if (at != cell) {
            move_to(out, cell / screen_columns, cell % screen_columns);
        }
        if (attr != attribute) {
            out += sgr(attr, colours_);
            attribute = attr;
        }
        put_glyph(out, character, attr);
        shown_[cell * 2] = character;
        shown_[cell * 2 + 1] = attr;
        // The last column leaves the terminal's cursor there, not on the next row.
        at = (cell + 1) % screen_columns == 0 ? -1 : cell + 1;
    }
    const bool first = !drawn_;
    drawn_ = true;
    if (cursor_shapes_ && (first || cursor.block != cursor_.block)) {
        out += cursor.block ? "\x1b[2 q" : "\x1b[4 q";
    }
    if (first || cursor.visible != cursor_.visible) {
        out += cursor.visible ? "\x1b[?25h" : "\x1b[?25l";
    }
    // The position follows the BIOS while the cursor is hidden too.
    if (cursor.row < screen_rows && cursor.column < screen_columns &&
        (!out.empty() || cursor.row != cursor_.row || cursor.column != cursor_.column)) {
        move_to(out, cursor.row, cursor.column);
    }
    cursor_ = cursor;
    return out;
}

}  // namespace terminal
