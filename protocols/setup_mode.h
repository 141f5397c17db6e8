// Setup mode: the protocol menu, the form that edits one slot, and the
// table saved when the user leaves the menu.
#pragma once

#include "screen/text_block.h"

namespace protocols {

extern screen::WindowSpec setup_form_window;  // rows 0-17, columns 2-77

void run_setup();

// Part of reset_protocols().
void reset_setup_form_window();

}  // namespace protocols
