// The DOS process as start-up found it: recorded once, read by the parts
// that reach into the PSP or the environment block; the exit codes it may
// end with.
#pragma once

#include <stdint.h>

namespace process {

extern uint16_t psp_segment;
extern uint16_t environment_segment;

// The program's exit codes, for IF ERRORLEVEL in batch files.
enum class ExitCode : uint8_t {
    done = 0,             // setup mode ended, a driver was started, or /?
    no_host = 1,          // /U or /D without the communications program
    nothing_started = 2,  // transfer mode ended without starting a driver
    no_memory = 3,        // the block DOS gave is too small, or will not shrink
    old_processor = 4,    // before a 386; platform/dos/start.S ends with it
    not_saved = 5,        // setup mode ended without saving the table
};

}  // namespace process
