#include "protocols/setup_mode.h"

namespace protocols {

// The screens of setup mode are still to come; until then it ends at once.
void run_setup() {}

}  // namespace protocols
