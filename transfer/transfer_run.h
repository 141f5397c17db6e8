// Transfer mode: /U sends with a protocol's send command, /D receives with
// its receive command. One run: find the host, choose a protocol, build
// the command line from its template, run it, put the port back.
#pragma once

#include <stdint.h>

#include "config/protocol_record.h"
#include "launch/run_command.h"
#include "transfer/direction.h"
#include "transfer/host_link.h"
#include "transfer/state.h"

namespace transfer {

// How a run ended: DOS started the driver; no host was found, or its port
// runs at a speed not in the baud table (nothing was shown); or the run
// stopped short of a driver (the user quit, a file check aborted, an empty
// or over-long line, a program DOS could not run).
enum class RunEnd : uint8_t { driver_started, no_host, unknown_speed, nothing_started };

[[nodiscard]] RunEnd run_upload();
[[nodiscard]] RunEnd run_download();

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
[[nodiscard]] Stop build_command_line(const config::CommandUnit& command, FileNames names = FileNames::asked);

}  // namespace transfer
