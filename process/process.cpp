#include "process/process.h"

namespace app {

uint16_t psp_segment = 0;
uint16_t environment_segment = 0;

}  // namespace app
