// Setup mode's preview (F3 in the form): the slot's send and receive
// commands as its driver would get them, with the port of the resident
// host or a stated sample, and whether each fits DOS's command line.
#pragma once

namespace transfer {

// Shows the preview of config::current_protocol until a key is pressed.
// Changes nothing of the record; the screen comes back as it was.
void show_command_preview();

}  // namespace transfer
