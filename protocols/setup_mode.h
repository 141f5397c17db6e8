// Setup mode: the protocol menu, the form that edits one slot, and the
// table saved when the user leaves the menu.
#pragma once

#include "screen/text_block.h"

namespace protocols {

extern screen::WindowSpec setup_form_window;  // rows 0-17, columns 2-77
extern screen::WindowSpec save_failed_window;  // rows 8-16, columns 5-74

enum class SetupEnd : uint8_t { saved, not_saved };

// Until the table is saved, or the user, told why it could not be, leaves
// without saving it. `preview`, when given, shows the form's slot's
// command lines (F3 in the form); it must change nothing of the record.
SetupEnd run_setup(void (*preview)() = nullptr);

// Part of reset_protocols(): the form's and the failed save's windows
// (no palette yet) and the path the box shows.
void reset_setup_windows();

}  // namespace protocols
