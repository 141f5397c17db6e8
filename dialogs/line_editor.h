// The line editor: one line of text edited in place in the current window,
// laid out over the rows of a column band (the window's margins).
//
// As a form field's editor it ends on every key that moves between fields
// and leaves that key waiting for the form; as a prompt it ends only on
// Enter or Esc, takes that key, and ends its text with CR and NUL.
#pragma once

#include <stdint.h>

#include "dialogs/specs.h"

namespace dialogs {

struct LineEditOptions {
    bool stop_on_navigation = false;  // field mode
    bool cursor_at_end = false;
    bool keep_in_buffer = false;  // leave the result in the work buffer only
};

// The counted line every edit works in: the most characters allowed, how
// many were entered, then the text, CR and NUL.
constexpr uint16_t counted_text_size = 130;
struct CountedLine {
    uint8_t maximum = 0;
    uint8_t count = 0;
    char text[counted_text_size] = {};
};

// A form's own key while one of its text fields is edited (setup mode's
// preview): while `run` runs, the field holds the text as edited so far;
// then it holds again what the edit began with (F2's text), and the edit
// goes on where it was, cursor and mode kept. The form sets it while it
// runs; `run` null: none.
struct FormKey {
    uint8_t scan = 0;
    FormCommand run = nullptr;
};

// The subsystem's state in one record, as DOS loads it; the simulated
// PC's reset assigns a fresh one. Menus and forms keep no state between
// runs.
struct State {
    bool right_at_end = false;  // the last Right of the edit came after the text's last character
    FormKey form_key;
    CountedLine counted_line;
};
extern State state;
inline constexpr CountedLine& counted_line = state.counted_line;
inline constexpr FormKey& form_key = state.form_key;

// Edits `source` in counted_line's text (the work buffer) from the window's
// cursor, as `options` say. A source longer than `maximum` (at most 128)
// is taken as its first `maximum` characters.
// Unless keep_in_buffer is set, the result is copied back over `source`.
// Returns the final length.
uint16_t edit_line(char* source, uint16_t maximum, LineEditOptions options);

// A form's text field: the editor in field mode, limit the field's width;
// the text goes back into the field's data, NUL-terminated. True when the
// edit ended on Right after the text's last character, which leaves the
// field; Right inside the text moves the cursor.
bool edit_text_field(uint8_t row, uint8_t col, const FieldSpec& field);
// A prompt at the window's cursor: the shared CountedLine, count set, its
// text followed by CR and NUL. `start` is shown first, cursor after it.
CountedLine& prompt_line(uint8_t maximum, const char* start);
// Edits `text` in place at the window's cursor; it needs room for
// `maximum` characters, CR and NUL, and ends NUL-terminated.
void edit_string(char* text, uint8_t maximum);

// The insert-mode cursor: the normal cursor with its start line halved.
uint16_t insert_cursor_shape();

}  // namespace dialogs
