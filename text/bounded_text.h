// A text appended to piece by piece in a buffer of fixed size: at most
// Capacity characters, which the type carries, in a buffer with room for
// at least one more (a NUL). No heap; freestanding.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "text/text.h"

namespace text {

// `s` and its NUL into `buffer` from `at` on, when the text then holds at
// most `capacity` characters; else the buffer as it was, and false. The
// one copy of BoundedText::put's code.
[[nodiscard]] bool put_whole(char* buffer, uint16_t capacity, uint16_t at, const char* s);

// An append that would not fit gives false, and overflowed() tells so
// from then on; nothing is ever written past the capacity. The buffer is
// written only by the appends and terminate().
template <uint16_t Capacity>
class BoundedText {
public:
    template <size_t Size>
    explicit constexpr BoundedText(char (&buffer)[Size]) : text_(buffer)
    {
        static_assert(Size > Capacity, "the buffer holds the capacity and a NUL");
    }

    // For a text built in place, such as a path: `s` replaces what
    // `buffer` holds from `at` on, all of it or, when it would not fit,
    // none of it (false, and the buffer as it was).
    template <size_t Size>
    [[nodiscard]] static bool put(char (&buffer)[Size], uint16_t at, const char* s)
    {
        static_assert(Size > Capacity, "the buffer holds the capacity and a NUL");
        return put_whole(buffer, Capacity, at, s);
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
