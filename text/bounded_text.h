// A text appended to piece by piece in a buffer of fixed size: at most
// Capacity characters, which the type carries, in a buffer with room for
// at least one more (a NUL). No heap; freestanding.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "text/text.h"

namespace text {

// An append that would not fit gives false, and overflowed() tells so
// from then on; nothing is ever written past the capacity. The buffer is
// written only by the appends and terminate().
template <uint16_t Capacity> class BoundedText {
public:
    template <size_t Size> explicit constexpr BoundedText(char (&buffer)[Size]) : text_(buffer)
    {
        static_assert(Size > Capacity, "the buffer holds the capacity and a NUL");
    }

    [[gnu::noinline]] bool append(char c)
    {
        if (length_ >= Capacity) {
            overflowed_ = true;
            return false;
        }
        text_[length_++] = c;
        return true;
    }
    [[gnu::noinline]] bool append(const char* s)
    {
        for (; *s != 0; ++s) {
            if (!append(*s)) {
                return false;
            }
        }
        return true;
    }
    // A NUL after the text; there is always room for it.
    void terminate() { text_[length_] = 0; }

    uint16_t size() const { return length_; }
    bool overflowed() const { return overflowed_; }
    static constexpr uint16_t capacity() { return Capacity; }

private:
    char* text_;
    uint16_t length_ = 0;
    bool overflowed_ = false;
};

}  // namespace text
