// Typed characters above ASCII in the terminal's own encoding, as the
// locale names it: UTF-8 sequences, or the one character each byte 80h-FFh
// stands for in a single-byte set.
#pragma once

#include <stdint.h>

namespace terminal {

class TextDecoder {
public:
    // `codeset` as nl_langinfo(CODESET) gives it. A set that iconv does not
    // know has no characters above ASCII (nor has the C locale's ASCII).
    void open(const char* codeset);

    // The character that `byte` (80h-FFh) completes, or 0: a sequence not
    // yet complete, a byte the set has no character for, or invalid UTF-8,
    // which is dropped up to the first byte that can begin a character.
    char32_t take(uint8_t byte);
    // A byte below 80h came: a sequence not complete is dropped.
    void break_off() { pending_ = 0; }
    // Whether a sequence is under way, its last byte not yet come.
    bool in_character() const { return pending_ != 0; }

private:
    char32_t take_utf8(uint8_t byte);

    bool utf8_ = false;
    char32_t upper_half_[128] = {};  // single-byte: the character of 80h-FFh; 0 none
    char32_t code_point_ = 0;
    uint8_t pending_ = 0;  // continuation bytes still to come
    uint8_t next_low_ = 0x80;
    uint8_t next_high_ = 0xBF;
};

}  // namespace terminal
