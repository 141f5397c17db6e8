// Transfer mode: /U sends with a protocol's send command, /D receives with
// its receive command. One run: find the host, choose a protocol, build
// the command line from its template, run it, put the port back.
#pragma once

#include <stdint.h>

#include "config/protocol_record.h"
#include "launch/run_command.h"
#include "transfer/direction.h"
#include "transfer/host_link.h"

namespace transfer {

// How a run ended: DOS started the driver; no host was found (nothing was
// shown); or the run stopped short of a driver (the user quit, a file check
// aborted, an empty or over-long line, a program DOS could not run).
enum class RunEnd : uint8_t { driver_started, no_host, nothing_started };

RunEnd run_upload();
RunEnd run_download();

// The run under way.
struct TransferRun {
    Direction direction = Direction::download;  // which check a typed name goes through
    char config_directory[80] = {};             // %X, and where %f starts; with its trailing backslash
};
extern TransferRun transfer_run;

// Expands the template of `command` with the settings of `port` into
// `tail`: its text and count (no CR yet; the rest of the tail zero),
// asking for file names where it says so. False when the run must end
// here: a file check answered abort, or the line would not fit.
bool expand_template(const config::CommandUnit& command, const SerialState& port, launch::CommandTail& tail);

// The whole subsystem as at load: the run, the port's state, the checks
// and the picker; for the simulated PC's reset.
void reset_transfer();

}  // namespace transfer
