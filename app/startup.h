// Start-up, the command-line options and the choice of mode.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace app {

enum class Mode : uint8_t { setup, upload, download };

struct Options {
    bool mono_requested = false;  // /B anywhere in the tail
    bool help_requested = false;  // /? anywhere in the tail
    Mode mode = Mode::setup;      // from the letter after the tail's first /
};

// The program's exit codes, for IF ERRORLEVEL in batch files.
enum class ExitCode : uint8_t {
    done = 0,             // setup mode ended, a driver was started, or /?
    no_host = 1,          // /U or /D without the communications program
    nothing_started = 2,  // transfer mode ended without starting a driver
    no_memory = 3,        // the block DOS gave is too small, or will not shrink
    old_processor = 4,    // before a 386; platform/dos/start.S ends with it
};

// Reads the options from the command tail of the PSP at `psp`.
Options read_options(uint16_t psp);

// The whole program: prepare the process, run one mode, end through DOS.
void start();

}  // namespace app
