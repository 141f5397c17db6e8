// The DOS process as start-up found it: recorded once, read by the parts
// that reach into the PSP or the environment block; the exit codes it may
// end with.
#pragma once

#include <stdint.h>

namespace app {

extern uint16_t psp_segment;
extern uint16_t environment_segment;

// Exit code when a transfer ends without a driver having run and the
// program could not go back to its screens (a failed load damaged them).
constexpr uint8_t exit_nothing_started = 2;
// Exit code when DOS refuses to give back the memory beyond the stack, or
// the block DOS gave is too small for the program.
constexpr uint8_t exit_no_memory = 3;

}  // namespace app
