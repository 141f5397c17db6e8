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

// Reads the options from the command tail of the PSP at `psp`.
Options read_options(uint16_t psp);

// The whole program: prepare the process, run one mode, end through DOS.
void start();

}  // namespace app
