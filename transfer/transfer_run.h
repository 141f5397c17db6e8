// Transfer mode: /U sends with a protocol's send command, /D receives with
// its receive command. One run: find the host, choose a protocol, build
// the command line from its template, run it, put the port back.
#pragma once

#include <stdint.h>

#include "config/protocol_record.h"
#include "launch/run_command.h"
#include "transfer/direction.h"

namespace transfer {

extern Direction transfer_direction;
extern config::CommandUnit chosen_command;  // the current protocol's unit for the direction
extern char config_directory[80];           // with its trailing backslash
extern launch::CommandTail command_tail;

// How a run ended: DOS started the driver; no host was found (nothing was
// shown); or the run stopped short of a driver (the user quit, a file check
// aborted, an empty or over-long line, a program DOS could not run).
enum class RunEnd : uint8_t { driver_started, no_host, nothing_started };

// Why the last run started no driver, for a front end that tells the user
// (the DOS program says nothing): the user quit the menu, the command was
// empty (a slot never defined), a file check was given up, the line would
// not fit, or DOS could not run the program.
enum class Stop : uint8_t { none, quit, no_command, gave_up, too_long, not_run };
extern Stop run_stop;

RunEnd run_upload();
RunEnd run_download();

// Expands the chosen template into command_tail's text, asking for file
// names where it says so. False when the run must end here: a file check
// answered abort, or the line would not fit.
bool expand_template();

}  // namespace transfer
