#include "dialogs/line_editor.h"

#include "keyboard/keyboard.h"
#include "screen/teletype.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "text/text.h"

namespace dialogs {

State state;

namespace {

using screen::window_state;

// The state of the one edit that runs. Every edit_line sets it whole
// before anything reads it, so it needs no reset; it stays out of State,
// in this file, so that the compiler knows the writes through `work`
// never reach it (shorter code).
struct Edit {
    char* work = nullptr;
    // Read by load and written only by finish, so F2 can bring the starting text back during the
    // edit.
    char* source = nullptr;
    uint16_t maximum = 0;
    // Between keys, cursor <= length <= maximum holds. The length marks the end of the text; a NUL
    // is not kept behind it until finish.
    uint16_t length = 0;
    uint16_t cursor = 0;
    uint8_t start_row = 0;
    uint8_t start_col = 0;
    bool insert_mode = false;  // every edit_line starts in insert mode; zero keeps `edit` out of the image
    LineEditOptions options;
};
Edit edit;

// Text position p lies in the band's row (p + start offset) / width.
void place_cursor(uint16_t p)
{
    // With margins 10 and 29 the band is 20 wide; a start column of 15 and p = 30 give n = 35,
    // which is one row down at column 25.
    const uint16_t band = static_cast<uint16_t>(window_state.right - window_state.left + 1);
    const uint16_t n = static_cast<uint16_t>(p + (edit.start_col - window_state.left));
    window_state.cursor_row = static_cast<uint8_t>(edit.start_row + n / band);
    window_state.cursor_col = static_cast<uint8_t>(window_state.left + n % band);
    screen::set_cursor_pos(window_state.cursor_row, window_state.cursor_col);
}

// The text from p to its end, then one blank that erases a character freed
// by a deletion. The text is data: drawn literally, never as escapes.
void redraw_from(uint16_t p)
{
    place_cursor(p);
    screen::print_literal(platform::far_of(counted_line.text).plus(p), static_cast<uint16_t>(edit.length - p));
    if (edit.length < edit.maximum) {
        screen::print_blanks(1);
    }
    place_cursor(p);
}

void blank_field()
{
    place_cursor(0);
    screen::print_blanks(edit.maximum);
    place_cursor(0);
}

void show_mode_cursor()
{
    screen::set_cursor_shape(edit.insert_mode ? insert_cursor_shape() : screen::normal_cursor_shape);
}

void load()
{
    uint16_t n = 0;
    // The limit comes first, so a source that fills all of maximum is not read beyond it.
    while (n < edit.maximum && edit.source[n] != 0) {
        edit.work[n] = edit.source[n];
        ++n;
    }
    edit.work[n] = 0;
    edit.length = n;
    edit.cursor = edit.options.cursor_at_end ? n : 0;
    redraw_from(0);
    place_cursor(edit.cursor);
}

void delete_at_cursor()
{
    if (edit.cursor == edit.length) {
        screen::bell_hook();
        return;
    }
    --edit.length;
    // Closes the gap: "ABCD" with the cursor at 1 becomes "ACD". The last step reads
    // work[maximum], which lies within the two bytes edit_line keeps spare.
    for (uint16_t i = edit.cursor; i < edit.maximum; ++i) {
        edit.work[i] = edit.work[i + 1];
    }
    redraw_from(edit.cursor);
}

void advance()
{
    ++edit.cursor;
    place_cursor(edit.cursor);
}

void insert_character(uint8_t c)
{
    if (c == keyboard::character_of::backspace) {
        if (edit.cursor == 0) {
            screen::bell_hook();
            return;
        }
        // Stepping back first makes the character before the cursor the one deleted. The cursor is
        // then below the length, so delete_at_cursor does not ring the bell.
        --edit.cursor;
        delete_at_cursor();
        return;
    }
    if (edit.length == edit.maximum) {
        screen::bell_hook();
        return;
    }
    ++edit.length;
    // Runs from the end down, so that each character is moved before its place is overwritten: C
    // typed at position 2 of "ABD" moves D to 3 and gives "ABCD".
    for (uint16_t i = edit.maximum; i > edit.cursor; --i) {
        edit.work[i] = edit.work[i - 1];
    }
    edit.work[edit.cursor] = static_cast<char>(c);
    redraw_from(edit.cursor);
    advance();
}

void overwrite_character(uint8_t c)
{
    if (edit.cursor < edit.length) {
        if (c == keyboard::character_of::backspace) {
            if (edit.cursor == 0) {
                screen::bell_hook();
                return;
            }
            --edit.cursor;
            // Inside the text, overwrite mode's backspace leaves a space and keeps the length, so
            // the characters behind it do not shift.
            edit.work[edit.cursor] = ' ';
            redraw_from(edit.cursor);
            return;
        }
        edit.work[edit.cursor] = static_cast<char>(c);
        redraw_from(edit.cursor);
        advance();
        return;
    }
    if (c == keyboard::character_of::backspace) {
        if (edit.length == 0) {
            screen::bell_hook();
            return;
        }
        // Here the cursor stands at the end of the text, so both drop together and the last
        // character is gone.
        --edit.length;
        --edit.cursor;
        redraw_from(edit.cursor);
        return;
    }
    if (edit.length == edit.maximum) {
        screen::bell_hook();
        return;
    }
    ++edit.length;
    edit.work[edit.cursor] = static_cast<char>(c);
    redraw_from(edit.cursor);
    advance();
}

// Field mode's result: the text as edited so far, NUL-terminated.
void store_field()
{
    edit.work[edit.length] = 0;
    if (!edit.options.keep_in_buffer) {
        memcpy(edit.source, edit.work, edit.length + 1u);
    }
}

// The work buffer and the field trade their maximum + 1 bytes, which both
// hold; done twice, both are as they were.
void trade_with_field()
{
    char* work = edit.work;
    char* field = edit.source;
    uint16_t n = static_cast<uint16_t>(edit.maximum + 1);
    do {
        const char c = *work;
        *work++ = *field;
        *field++ = c;
    } while (--n != 0);
}

// The form's key is the form's, not the editor's to drop: its routine sees
// the field as edited so far, and the edit goes on where it was. The text
// goes back afterwards, so that F2 still brings back what the edit began
// with.
void run_form_key()
{
    edit.work[edit.length] = 0;
    trade_with_field();
    form_key.run();
    trade_with_field();
    place_cursor(edit.cursor);
    show_mode_cursor();
}

// Acts on an extended key still waiting; false when it ends the edit.
bool extended_key(keyboard::KeyCode key)
{
    const bool field_mode = edit.options.stop_on_navigation;
    switch (key.scan()) {
    case keyboard::scan::up:
    case keyboard::scan::down:
    case keyboard::scan::ctrl_left:
    case keyboard::scan::ctrl_right:
    case keyboard::scan::f10:
        if (field_mode) {
            return false;
        }
        keyboard::read_key();
        return true;
    case keyboard::scan::left:
        if (edit.cursor == 0) {
            if (field_mode) {
                return false;
            }
            keyboard::read_key();
            return true;
        }
        keyboard::read_key();
        --edit.cursor;
        place_cursor(edit.cursor);
        return true;
    case keyboard::scan::right:
        state.right_at_end = true;
        if (edit.cursor == edit.length) {
            if (field_mode) {
                return false;
            }
            keyboard::read_key();
            return true;
        }
        state.right_at_end = false;
        keyboard::read_key();
        advance();
        return true;
    default:
        break;
    }
    keyboard::read_key();
    switch (key.scan()) {
    case keyboard::scan::f1:
        edit.length = 0;
        edit.cursor = 0;
        blank_field();
        edit.work[0] = 0;
        redraw_from(0);
        place_cursor(0);
        break;
    case keyboard::scan::f2:
        blank_field();
        load();
        break;
    case keyboard::scan::ins:
        edit.insert_mode = !edit.insert_mode;
        show_mode_cursor();
        break;
    case keyboard::scan::del:
        delete_at_cursor();
        break;
    default:
        if (field_mode && form_key.run != nullptr && key.scan() == form_key.scan) {
            run_form_key();
        }
        break;
    }
    return true;
}

void finish()
{
    if (edit.options.stop_on_navigation) {
        store_field();
        return;
    }
    edit.work[edit.length] = screen::control::carriage_return;
    edit.work[edit.length + 1] = 0;
    if (!edit.options.keep_in_buffer) {
        memcpy(edit.source, edit.work, edit.length + 2u);
    }
    keyboard::read_key();
}

}  // namespace

uint16_t insert_cursor_shape()
{
    // Halves the start line in the high byte, which makes the cursor taller: 0607h becomes 0307h.
    const uint16_t start = static_cast<uint16_t>((screen::normal_cursor_shape >> 8) / 2);
    return static_cast<uint16_t>(start << 8 | (screen::normal_cursor_shape & 0xFF));
}

uint16_t edit_line(char* source, uint16_t maximum, LineEditOptions options)
{
    if (maximum > counted_text_size - 2) {
        maximum = counted_text_size - 2;
    }
    edit =
        Edit{counted_line.text, source, maximum, 0, 0, window_state.cursor_row, window_state.cursor_col, true, options};
    show_mode_cursor();
    load();
    for (;;) {
        keyboard::PeekedKey waiting;
        do {
            waiting = keyboard::peek_key();
        } while (!waiting.waiting);
        const keyboard::KeyCode key = waiting.key;
        if (key.is_escape() || key.is_enter()) {
            break;
        }
        if (!key.extended()) {
            keyboard::read_key();
            if (edit.insert_mode) {
                insert_character(key.character());
            } else {
                overwrite_character(key.character());
            }
            continue;
        }
        if (!extended_key(key)) {
            break;
        }
    }
    finish();
    screen::set_cursor_shape(screen::normal_cursor_shape);
    return edit.length;
}

bool edit_text_field(uint8_t row, uint8_t col, const FieldSpec& field)
{
    // The edit starts on the field's first cell; the form finds the cursor there again.
    window_state.cursor_row = row;
    window_state.cursor_col = col;
    state.right_at_end = false;
    edit_line(field.data, field.width, LineEditOptions{.stop_on_navigation = true});
    window_state.cursor_row = row;
    window_state.cursor_col = col;
    return state.right_at_end;
}

// The result is the shared buffer itself, good until the next edit. Its count leaves out the CR
// behind the text.
CountedLine& prompt_line(uint8_t maximum, const char* start)
{
    counted_line.maximum = maximum;
    // keep_in_buffer is set, so the starting text is only read.
    const uint16_t length =
        edit_line(const_cast<char*>(start), maximum, LineEditOptions{.cursor_at_end = true, .keep_in_buffer = true});
    counted_line.count = static_cast<uint8_t>(length);
    return counted_line;
}

void edit_string(char* text, uint8_t maximum)
{
    const uint16_t length = edit_line(text, maximum, LineEditOptions{});
    // Cuts off the CR that finish stored behind the text.
    text[length] = 0;
}

}  // namespace dialogs
