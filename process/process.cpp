#include "process/process.h"

namespace process {

State state;

}  // namespace process
