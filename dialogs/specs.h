// Static descriptions of menus and forms: where each entry lies in its
// window, and which entry each cursor key moves to.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "screen/text_block.h"

namespace dialogs {

// A line across a menu's or form's window in the frame attribute (palette
// entry 7), then the text attribute (entry 0) again.
inline constexpr char rule[] = "\xFF\xC7\xFF\xFF\xC4\xFF\xC0";

// The entries that Up, Down (and Enter in a form), Left and Right lead to.
struct Neighbours {
    uint8_t go_up = 0;
    uint8_t go_down = 0;
    uint8_t go_left = 0;
    uint8_t go_right = 0;
};

// Where a menu's bar lies; its label is part of the menu's text.
struct MenuItem {
    uint8_t row = 0;      // from the window spec's top (the frame's row is 0)
    uint8_t column = 0;   // from the window spec's left
    uint8_t width = 0;    // cells of the bar
    uint8_t hot_key = 0;  // compared after to_upper
    Neighbours neighbours;
};
static_assert(sizeof(MenuItem) == 8);

// A menu's own key for the item under the bar (setup mode's clearing of
// a slot): true when the items changed, so that the menu draws its text
// again.
using MenuCommand = bool (*)(uint8_t item);

struct MenuSpec {
    uint8_t escape_key = 0;  // the hot key Esc stands for; 0: Esc does nothing
    const screen::TextBlock* text_block = nullptr;
    uint8_t item_count = 0;
    const MenuItem* items = nullptr;
    uint8_t command_scan = 0;  // the extended key that calls `command`; 0: none
    MenuCommand command = nullptr;
};

struct FieldSpec;
// A field's edit or show routine, called with the field's screen cell. An
// edit routine gives true when it ended on a Right that leaves the field
// (after a text's last character, or in a yes/no field); a show routine
// gives false.
using FieldRoutine = bool (*)(uint8_t row, uint8_t col, const FieldSpec& field);

struct FieldSpec {
    uint8_t row = 0;         // from the window spec's top
    uint8_t column = 0;      // from the window spec's left
    uint8_t width = 0;       // cells; for text, the most characters
    uint8_t wrap_width = 0;  // 0, or the columns of the field's own band
    Neighbours neighbours;
    FieldRoutine edit = nullptr;
    FieldRoutine show = nullptr;
    char* data = nullptr;  // the value the field shows and edits
};

// A form's own key (setup mode's preview): shows something over the form
// and changes no field. The form calls what its variable holds when the
// key is pressed, so that the routine can come from a layer above the
// form's owner; a null there leaves the key to the form.
using FormCommand = void (*)();

struct FormSpec {
    const screen::TextBlock* text_block = nullptr;
    uint8_t field_count = 0;
    const FieldSpec* fields = nullptr;
    uint8_t command_scan = 0;        // the extended key of the command
    FormCommand* command = nullptr;  // the variable that holds it; nullptr: none
};

// The number of entries of a table.
template <class Entry, size_t N>
constexpr uint8_t count_of(const Entry (&)[N])
{
    static_assert(N > 0 && N < 256);
    return static_cast<uint8_t>(N);
}

template <size_t N>
constexpr MenuSpec menu_spec(uint8_t escape_key, const screen::TextBlock& text_block, const MenuItem (&items)[N],
                             uint8_t command_scan = 0, MenuCommand command = nullptr)
{
    return MenuSpec{escape_key, &text_block, count_of(items), items, command_scan, command};
}

template <size_t N>
constexpr FormSpec form_spec(const screen::TextBlock& text_block, const FieldSpec (&fields)[N],
                             uint8_t command_scan = 0, FormCommand* command = nullptr)
{
    return FormSpec{&text_block, count_of(fields), fields, command_scan, command};
}

// Compile-time checks for a table of entries.
template <class Entry, size_t N>
constexpr bool neighbours_in_range(const Entry (&entries)[N])
{
    for (const Entry& e : entries) {
        const Neighbours& n = e.neighbours;
        if (n.go_up >= N || n.go_down >= N || n.go_left >= N || n.go_right >= N) {
            return false;
        }
    }
    return N > 0 && N < 256;
}

// Every entry lies inside the frame of a window with these outer bounds:
// its cells (with their band, for a wrapping field) stay left of the
// inner right edge, which a bar never paints.
template <class Entry, size_t N>
constexpr bool entries_inside(const Entry (&entries)[N], const screen::Rect& bounds)
{
    const int top = bounds.top;
    const int left = bounds.left;
    const int bottom = bounds.bottom;
    const int right = bounds.right;
    for (const Entry& e : entries) {
        const int row = top + e.row;
        const int col = left + e.column;
        int band = right - 1 - col;  // cells a bar may paint on a row
        int rows = 1;
        if constexpr (requires { e.wrap_width; }) {
            if (e.wrap_width != 0) {
                band = e.wrap_width;
                rows = (e.width + e.wrap_width - 1) / e.wrap_width;
                if (col + e.wrap_width > right - 1) {
                    return false;
                }
            }
        }
        if (e.width == 0 || band <= 0 || row <= top || row + rows - 1 >= bottom || col <= left ||
            (rows == 1 && e.width > band)) {
            return false;
        }
    }
    return true;
}

}  // namespace dialogs
