// Texts that lie outside the program's data (the environment block, the
// resident host's signature), read a byte at a time through the platform.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "text/bounded_text.h"

namespace text {

// Whether the `length` bytes at `at` are those of `text`. Reading stops at
// the first byte that differs, so a far text that ends (NUL) before
// `length` is never read past its end.
[[nodiscard]] bool far_starts_with(platform::FarPtr at, const char* text, uint16_t length);

// Appends the NUL-terminated far text `s` up to its NUL; false at the
// first character that does not fit, as BoundedText::append.
template <uint16_t Capacity>
bool append_far(BoundedText<Capacity>& to, platform::FarPtr s)
{
    for (uint8_t c = platform::far_read8(s); c != 0; s = s.plus(1), c = platform::far_read8(s)) {
        if (!to.append(static_cast<char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace text
