// Which way a transfer run goes: /U sends, /D receives.
#pragma once

#include <stdint.h>

namespace transfer {

enum class Direction : uint8_t { download, upload };

}  // namespace transfer
