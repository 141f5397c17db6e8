// The form editor: a window of labels and fields, a highlight moved by the
// neighbours, each field edited by its own routine, until F10 or Esc.
#pragma once

#include <stdint.h>

#include "dialogs/specs.h"

namespace dialogs {

// Returns the field that was current when F10 or Esc ended the form,
// counted from 0. The form's command key calls its command, when one is
// put in, and the form goes on as it was. Every edit stays in the fields' data. A window that
// cannot be opened reads no key, changes no field and gives `start`.
uint8_t run_form(const FormSpec& form, uint8_t start);

}  // namespace dialogs
