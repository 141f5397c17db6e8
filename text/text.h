// The few pieces of a C library that the program uses on NUL-terminated
// texts. Freestanding code has no <string.h> beyond what gcc itself calls.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {
void* memcpy(void* destination, const void* source, size_t count);
void* memmove(void* destination, const void* source, size_t count);
void* memset(void* destination, int value, size_t count);
int memcmp(const void* a, const void* b, size_t count);
}

namespace text {

constexpr uint16_t length(const char* s)
{
    uint16_t n = 0;
    while (s[n] != 0) {
        ++n;
    }
    return n;
}

constexpr char to_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace text
