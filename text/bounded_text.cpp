/*
 * Measures the text first, then copies it whole or not at all.
 */
#include "text/bounded_text.h"

namespace text {

bool put_whole(char* buffer, uint16_t capacity, uint16_t at, const char* s)
{
    const uint16_t length = text::length(s);
    if (at > capacity || length > capacity - at) {
        return false;
    }
    // The NUL may land at buffer[capacity], one past the last character.
    memcpy(buffer + at, s, length + 1u);
    return true;
}

}  // namespace text
