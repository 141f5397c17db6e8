#include "terminal/text_input.h"

#include <iconv.h>
#include <string.h>

namespace terminal {

namespace {

// The well-formed UTF-8 sequences by their first byte: how many bytes
// follow and the range of the second, which rules out overlong forms,
// surrogates and code points above 10FFFFh. Every later byte is 80h-BFh.
struct Lead {
    uint8_t first;
    uint8_t last;
    uint8_t following;
    uint8_t second_low;
    uint8_t second_high;
};

constexpr Lead leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};
constexpr bool leads_follow_on()
{
    for (size_t i = 1; i < sizeof leads / sizeof leads[0]; ++i) {
        if (leads[i].first != leads[i - 1].last + 1 || leads[i].first > leads[i].last) {
            return false;
        }
    }
    return leads[0].first == 0xC2 && leads[sizeof leads / sizeof leads[0] - 1].last == 0xF4;
}
static_assert(leads_follow_on(), "C2h-F4h begin a character, each once; C0h, C1h and F5h-FFh never do");

constexpr uint8_t continuation_low = 0x80;
constexpr uint8_t continuation_high = 0xBF;

// What `byte` of a single-byte set is in Unicode; 0 when it is none.
char32_t single_byte_character(iconv_t to_unicode, uint8_t byte)
{
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    size_t in_left = sizeof in;
    size_t out_left = sizeof out;
    iconv(to_unicode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_unicode, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) || out_left != 0) {
        return 0;
    }
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

}  // namespace

void TextDecoder::open(const char* codeset)
{
    *this = TextDecoder();
    utf8_ = strcmp(codeset, "UTF-8") == 0;
    if (utf8_) {
        return;
    }
    const iconv_t to_unicode = iconv_open("UTF-32LE", codeset);
    if (to_unicode == reinterpret_cast<iconv_t>(-1)) {
        return;
    }
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        upper_half_[b - 0x80] = single_byte_character(to_unicode, static_cast<uint8_t>(b));
    }
    iconv_close(to_unicode);
}

char32_t TextDecoder::take(uint8_t byte)
{
    return utf8_ ? take_utf8(byte) : upper_half_[byte & 0x7F];
}

char32_t TextDecoder::take_utf8(uint8_t byte)
{
    if (pending_ != 0) {
        if (byte >= next_low_ && byte <= next_high_) {
            code_point_ = code_point_ << 6 | (byte & 0x3F);
            next_low_ = continuation_low;
            next_high_ = continuation_high;
            return --pending_ == 0 ? code_point_ : 0;
        }
        pending_ = 0;  // broken off: what came is dropped, and the byte may begin the next
    }
    for (const Lead& lead : leads) {
        if (byte >= lead.first && byte <= lead.last) {
            pending_ = lead.following;
            code_point_ = byte & (0x3F >> lead.following);
            next_low_ = lead.second_low;
            next_high_ = lead.second_high;
            return 0;
        }
    }
    return 0;  // a continuation without its start, or a byte UTF-8 never has
}

}  // namespace terminal
