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

// How a run ended: DOS started the driver; no host was found, or its port
// runs at a speed not in the baud table (nothing was shown); or the run
// stopped short of a driver (the user quit, a file check aborted, an empty
// or over-long line, a program DOS could not run).
enum class RunEnd : uint8_t { driver_started, no_host, unknown_speed, nothing_started };

// Why the last run started no driver, for a front end that tells the user
// (the DOS program says nothing): the user quit the menu, the command was
// empty (a slot never defined), a file check was given up, the line would
// not fit, or DOS could not run the program.
enum class Stop : uint8_t { none, quit, no_command, gave_up, too_long, not_run };

RunEnd run_upload();
RunEnd run_download();

// The run under way.
struct TransferRun {
    Direction direction = Direction::download;  // which check a typed name goes through
    Stop stop = Stop::none;                     // why the last run started no driver
    char config_directory[80] = {};             // %X, and where %f starts; with its trailing backslash
};
extern TransferRun transfer_run;

// What %F and %f give: the names the user types and the checks settle,
// or sample_file_name in the setup form's preview, which asks for nothing.
enum class FileNames : uint8_t { asked, sample };
inline constexpr char sample_file_name[] = "REPORT.ZIP";

// Expands the template of `command` with the settings of serial_state into
// `tail`: its text and count (no CR yet; the rest of the tail zero).
// Stop::none when it did; gave_up when a file check answered abort;
// too_long when the line would not fit (the text then holds what did,
// NUL-terminated, and the count stays 0).
[[nodiscard]] Stop expand_template(const config::CommandUnit& command, launch::CommandTail& tail,
                                   FileNames names = FileNames::asked);

// The command as its driver gets it, in run_tail with its CR, expanded
// with serial_state and config_directory formed. Stop::none when it may
// run, else why not: no_command (empty), gave_up, too_long (for DOS).
extern launch::CommandTail run_tail;
[[nodiscard]] Stop build_command_line(const config::CommandUnit& command, FileNames names = FileNames::asked);

// The whole subsystem as at load: the run, the port's state, the checks
// and the picker; for the simulated PC's reset.
void reset_transfer();

}  // namespace transfer
