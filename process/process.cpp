/*
 * Holds the process's shared segment values, zero until recorded.
 */
#include "process/process.h"

namespace process {

uint16_t psp_segment = 0;
// Set before get_env, which reads from offset 0 here.
uint16_t environment_segment = 0;

}  // namespace process
