/*
 * Supplies routines that a form calls through its field specs: two draw a field's data and leave
 * the cursor on its first cell, one edits a yes/no field and stores the accepted letter straight
 * into the field's data.
 */
#include "dialogs/field_editors.h"

#include "dialogs/line_editor.h"
#include "keyboard/keyboard.h"
#include "screen/teletype.h"
#include "screen/text_block.h"
#include "screen/window.h"

namespace dialogs {

namespace {

using screen::window_state;

void put_cursor(uint8_t row, uint8_t col)
{
    window_state.cursor_row = row;
    window_state.cursor_col = col;
    screen::set_cursor_pos(row, col);
}

}  // namespace

bool edit_yes_no(uint8_t row, uint8_t col, const FieldSpec& field)
{
    // Right stays unread, and the true result makes run_form's next pass take the same key as
    // navigation.
    if (keyboard::peek_key().key.is(keyboard::scan::right)) {
        return true;
    }
    const keyboard::KeyCode key = keyboard::read_key();
    // F1, F2, Ins and Del also arrive here as editing keys; they are read and dropped.
    if (key.extended()) {
        return true;
    }
    const uint8_t c = keyboard::to_upper(key.character());
    if (c != 'Y' && c != 'N') {
        screen::bell_hook();
        return true;
    }
    field.data[0] = static_cast<char>(c);
    put_cursor(row, col);
    screen::tty_putc(c);
    return true;
}

bool show_text_field(uint8_t row, uint8_t col, const FieldSpec& field)
{
    put_cursor(row, col);
    screen::print_literal(platform::far_of_bytes(field.data, field.width), field.width);
    put_cursor(row, col);
    return false;
}

bool show_char_field(uint8_t row, uint8_t col, const FieldSpec& field)
{
    put_cursor(row, col);
    screen::print_literal(platform::far_of_bytes(field.data, 1), 1);
    put_cursor(row, col);
    return false;
}

}  // namespace dialogs
