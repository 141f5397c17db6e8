// The edit and show routines of a form's fields: text fields (the line
// editor) and yes/no fields.
#pragma once

#include <stdint.h>

#include "dialogs/specs.h"

namespace dialogs {

// Takes the one waiting key: y or n (either case) stores and shows Y or N;
// Right is left waiting; anything else changes nothing. Right always
// leaves a yes/no field: the result is true.
bool edit_yes_no(uint8_t row, uint8_t col, const FieldSpec& field);
// The field's text, at most its width, drawn literally in the band.
bool show_text_field(uint8_t row, uint8_t col, const FieldSpec& field);
// The field's one character, drawn literally.
bool show_char_field(uint8_t row, uint8_t col, const FieldSpec& field);

}  // namespace dialogs
