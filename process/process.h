// The DOS process as start-up found it: recorded once, read by the parts
// that reach into the PSP or the environment block.
#pragma once

#include <stdint.h>

namespace app {

extern uint16_t psp_segment;
extern uint16_t environment_segment;

}  // namespace app
