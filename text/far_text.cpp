/*
 * Compares far bytes in turn with a near text.
 */
#include "text/far_text.h"

namespace text {

bool far_starts_with(platform::FarPtr at, const char* text, uint16_t length)
{
    for (uint16_t i = 0; i < length; ++i) {
        // Compared unsigned: a signed char from 0x80 up would never match.
        if (platform::far_read8(at.plus(i)) != static_cast<uint8_t>(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace text
