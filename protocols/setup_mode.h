// Setup mode: the protocol menu, the form that edits one slot, and the
// table saved when the user leaves the menu.
#pragma once

#include "screen/text_block.h"

namespace protocols {

extern screen::WindowSpec setup_form_window;  // rows 0-17, columns 2-77

// `preview`, when given, shows the form's slot's command lines (F3 in the
// form); it must change nothing of the record.
void run_setup(void (*preview)() = nullptr);

}  // namespace protocols
