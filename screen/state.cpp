#include "screen/state.h"

namespace screen {

State state;

}  // namespace screen
