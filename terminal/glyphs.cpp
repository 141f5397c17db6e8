#include "terminal/glyphs.h"

namespace terminal {

namespace {

// 16 glyphs a row; 00h shows as a blank, FFh is the no-break space.
constexpr char32_t glyphs[] =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"   // 00h
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"   // 10h
    U" !\"#$%&'()*+,-./"  // 20h
    U"0123456789:;<=>?"   // 30h
    U"@ABCDEFGHIJKLMNO"   // 40h
    U"PQRSTUVWXYZ[\\]^_"  // 50h
    U"`abcdefghijklmno"   // 60h
    U"pqrstuvwxyz{|}~⌂"   // 70h
    U"ÇüéâäàåçêëèïîìÄÅ"   // 80h
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"   // 90h
    U"áíóúñÑªº¿⌐¬½¼¡«»"   // A0h
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"   // B0h
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"   // C0h
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"   // D0h
    U"αßΓπΣσµτΦΘΩδ∞φε∩"   // E0h
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ "   // F0h
    ;
static_assert(sizeof glyphs / sizeof glyphs[0] == 257);

// Look-alikes for 00h-1Fh and 7Fh-FFh; the ASCII range stands for itself.
constexpr char low_ascii[] = " @@*****o0o%%//*><|!PS_|^v><L-^v";
constexpr char high_ascii[] =
    "^"                  // 7Fh
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    "###|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#####"   // D0h
    "aBGpSsutFTOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h
static_assert(sizeof low_ascii == 33);
static_assert(sizeof high_ascii == 130);

}  // namespace

char32_t unicode_of(uint8_t byte)
{
    return glyphs[byte];
}

char ascii_of(uint8_t byte)
{
    if (byte < 0x20) {
        return low_ascii[byte];
    }
    return byte < 0x7F ? static_cast<char>(byte) : high_ascii[byte - 0x7F];
}

bool cp437_of(char32_t c, uint8_t& byte)
{
    if (c == U' ') {
        byte = 0x20;
        return true;
    }
    for (unsigned b = 1; b <= 0xFF; ++b) {
        if (glyphs[b] == c) {
            byte = static_cast<uint8_t>(b);
            return true;
        }
    }
    return false;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace terminal
