// What gcc may call on its own in freestanding code. Written with string
// instructions so that the compiler cannot turn them back into calls to
// themselves. memcpy and memset lie in the resident core, where gcc may
// call them too.
#include <stddef.h>
#include <stdint.h>

extern "C" {

[[gnu::section(".core.text")]] void* memcpy(void* destination, const void* source, size_t count)
{
    void* d = destination;
    asm volatile("cld\n\trep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, size_t count)
{
    if (destination <= source) {
        return memcpy(destination, source, count);
    }
    auto* d = static_cast<char*>(destination) + count - 1;
    auto* s = static_cast<const char*>(source) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return destination;
}

[[gnu::section(".core.text")]] void* memset(void* destination, int value, size_t count)
{
    void* d = destination;
    asm volatile("cld\n\trep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* a, const void* b, size_t count)
{
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
    }
    return 0;
}

}  // extern "C"
