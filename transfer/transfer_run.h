// Transfer mode: /U sends with a protocol's send command, /D receives with
// its receive command. One run: find the host, choose a protocol, build
// the command line from its template, run it, put the port back.
#pragma once

#include <stdint.h>

#include "launch/run_command.h"

namespace transfer {

extern uint8_t transfer_direction;      // 1 upload, 0 download
extern char chosen_command[114];        // the template and its two flags
extern char config_directory[80];       // with its trailing backslash
extern launch::CommandTail command_tail;

void run_upload();
void run_download();

// Expands the chosen template into command_tail's text, asking for file
// names where it says so. False when the run must end here: a file check
// answered abort, or the line would not fit.
bool expand_template();

}  // namespace transfer
