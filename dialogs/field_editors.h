// The edit and show routines of a form's fields: text fields (the line
// editor) and yes/no fields.
#pragma once

#include <stdint.h>

#include "dialogs/specs.h"

namespace dialogs {

// Takes the one waiting key: y or n (either case) stores and shows Y or N;
// Right is left waiting and sets right_leaves_field; anything else changes
// nothing.
void edit_yes_no(uint8_t row, uint8_t col, const FieldSpec& field);
// The field's text, at most its width, drawn literally in the band.
void show_text_field(uint8_t row, uint8_t col, const FieldSpec& field);
// The field's one character, drawn literally.
void show_char_field(uint8_t row, uint8_t col, const FieldSpec& field);

}  // namespace dialogs
