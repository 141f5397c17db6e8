// Setup mode's preview (F3 in the form): the slot's send and receive
// commands as its driver would get them, with the port of the resident
// host or a stated sample, and whether each fits DOS's command line.
#pragma once

#include "screen/text_block.h"

namespace transfer {

extern screen::WindowSpec preview_window;  // rows 3-20, columns 0-79

// Shows the preview of config::current_protocol until a key is pressed.
// Changes nothing of the record; the screen comes back as it was.
void show_command_preview();

// The preview's window and line as at load (no palette yet).
void reset_preview();

}  // namespace transfer
