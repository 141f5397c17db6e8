/*
 * Runs a window of fields as a loop over peeked keys: repaint the highlight, wait for a key,
 * classify it, then move, edit, run the form's command or end. Keys are only peeked here, because
 * a field's edit routine takes its own and leaves the ones that end it waiting for the next pass.
 * The window margins and attribute in window_state are shared with those routines, so they are set
 * before each call.
 */
#include "dialogs/form.h"

#include "dialogs/line_editor.h"
#include "dialogs/menu.h"
#include "keyboard/keyboard.h"
#include "screen/window.h"

namespace dialogs {

namespace {

using screen::window_state;

screen::Position cell_of(const FormSpec& form, const FieldSpec& field)
{
    const screen::WindowSpec& spec = *form.text_block->spec;
    return screen::Position{static_cast<uint8_t>(spec.top + field.row), static_cast<uint8_t>(spec.left + field.column)};
}

// Calls a field routine with the margins of the field's band, if it has
// one; gives what the routine gave.
bool call_field(const FormSpec& form, const FieldSpec& field, FieldRoutine routine)
{
    // The margins are those of the whole window state, so they are put back after the routine; a
    // field at column 10 with wrap_width 20 gets 10 to 29.
    const screen::Position cell = cell_of(form, field);
    const uint8_t left = window_state.left;
    const uint8_t right = window_state.right;
    if (field.wrap_width != 0) {
        window_state.left = cell.col;
        window_state.right = static_cast<uint8_t>(cell.col + field.wrap_width - 1);
    }
    const bool right_leaves = routine(cell.row, cell.col, field);
    window_state.left = left;
    window_state.right = right;
    return right_leaves;
}

void paint_field(const FormSpec& form, const FieldSpec& field, uint8_t attribute)
{
    const screen::Position cell = cell_of(form, field);
    paint_entry(cell.row, cell.col, field.width, field.wrap_width, attribute);
}

enum class Action : uint8_t { end, navigate, edit, command };

// Sorts a key without taking it. Escape and F10 are tested first, so a form's command can never
// replace them.
Action action_for(keyboard::KeyCode key, bool right_leaves_field)
{
    if (key.is_escape() || key.is(keyboard::scan::f10)) {
        return Action::end;
    }
    if (form_key.run != nullptr && key.is(form_key.scan)) {
        return Action::command;
    }
    if (!key.extended()) {
        return key.is_enter() ? Action::navigate : Action::edit;
    }
    switch (key.scan()) {
    case keyboard::scan::f1:
    case keyboard::scan::f2:
    case keyboard::scan::ins:
    case keyboard::scan::del:
        return Action::edit;
    // A text field reports true once Right was pressed at its end, with the key still waiting.
    // That same key then navigates; sent back to an empty field, it would return at once, forever.
    case keyboard::scan::right:
        return right_leaves_field ? Action::navigate : Action::edit;
    default:
        return Action::navigate;
    }
}

}  // namespace

uint8_t run_form(const FormSpec& form, uint8_t start)
{
    const screen::Palette& palette = *form.text_block->spec->palette;
    const uint8_t normal = palette.field();
    const uint8_t highlight = palette.current_field();
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(*form.text_block, true)) {
        return start;  // nothing drawn over the window beneath, nothing edited
    }
    if (form.command != nullptr) {
        form_key = FormKey{form.command_scan, *form.command};
    }
    window_state.attribute = normal;
    for (uint8_t i = 0; i < form.field_count; ++i) {
        call_field(form, form.fields[i], form.fields[i].show);
    }
    Highlight field{start, start};
    window_state.attribute = highlight;
    bool right_leaves_field = false;  // what the current field's last edit said of Right
    for (;;) {
        // The highlight goes on last: on the first pass and after an edit both indexes are equal,
        // and the reverse order would leave the field painted normal.
        paint_field(form, form.fields[field.previous], normal);
        paint_field(form, form.fields[field.current], highlight);
        field.previous = field.current;
        const screen::Position cell = cell_of(form, form.fields[field.current]);
        window_state.cursor_row = cell.row;
        window_state.cursor_col = cell.col;
        screen::set_cursor_pos(cell.row, cell.col);
        screen::set_cursor_shape(insert_cursor_shape());

        keyboard::PeekedKey waiting;
        do {
            waiting = keyboard::peek_key();
        } while (!waiting.waiting);
        const Action action = action_for(waiting.key, right_leaves_field);
        if (action == Action::end) {
            break;
        }
        if (action == Action::command) {
            keyboard::read_key();
            form_key.run();
        } else if (action == Action::navigate) {
            const keyboard::KeyCode key = keyboard::read_key();
            field.current = follow_neighbour(form.fields[field.current].neighbours, field.current, key);
            // What the old field said of Right does not hold for the new one, whose first Right
            // must reach its editor.
            right_leaves_field = false;
        } else {
            right_leaves_field = call_field(form, form.fields[field.current], form.fields[field.current].edit);
        }
    }
    // The Escape or F10 that ended the loop is still waiting; taken here, it does not reach the
    // caller.
    keyboard::read_key();
    // Line edits outside this form also look at form_key in field mode, so the command must not
    // outlast the form.
    form_key = FormKey{};
    screen::close_windows_to(mark);
    screen::set_cursor_shape(screen::normal_cursor_shape);
    return field.current;
}

}  // namespace dialogs
