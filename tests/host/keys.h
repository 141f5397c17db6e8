// Key codes as the BIOS gives them, for key scripts in tests.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace keys {

// Builds key scripts as vectors of 16-bit codes, scan code in the high byte and character in the
// low one: enter, 0x1C0D, is scan code 1Ch with character 0Dh. A low byte of 0, as in up, means
// the key gives no character. The helpers return new vectors, joined left to right by the +
// operators.
constexpr uint16_t enter = 0x1C0D;
constexpr uint16_t esc = 0x011B;
constexpr uint16_t tab = 0x0F09;
constexpr uint16_t backspace = 0x0E08;
constexpr uint16_t ctrl_m = 0x320D;
constexpr uint16_t ctrl_h = 0x2308;
constexpr uint16_t alt_keypad_27 = 0x001B;
constexpr uint16_t up = 0x4800;
constexpr uint16_t down = 0x5000;
constexpr uint16_t left = 0x4B00;
constexpr uint16_t right = 0x4D00;
constexpr uint16_t ctrl_left = 0x7300;
constexpr uint16_t ctrl_right = 0x7400;
constexpr uint16_t home = 0x4700;
constexpr uint16_t end = 0x4F00;
constexpr uint16_t pgup = 0x4900;
constexpr uint16_t pgdn = 0x5100;
constexpr uint16_t ins = 0x5200;
constexpr uint16_t del = 0x5300;
constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t f2 = 0x3C00;
constexpr uint16_t f3 = 0x3D00;
constexpr uint16_t f5 = 0x3F00;
constexpr uint16_t f10 = 0x4400;
constexpr uint16_t alt_x = 0x2D00;

// Typed characters; the scan code only has to be non-zero.
inline std::vector<uint16_t> typed(const std::string& text)
{
    std::vector<uint16_t> out;
    // Going through unsigned char keeps a byte such as FFh from being sign-extended over the scan
    // code.
    for (unsigned char c : text) {
        out.push_back(static_cast<uint16_t>(0x1E00 | c));
    }
    return out;
}

inline std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The left side must already be a vector: down + enter would just add two numbers.
inline std::vector<uint16_t> operator+(std::vector<uint16_t> a, uint16_t key)
{
    a.push_back(key);
    return a;
}

inline std::vector<uint16_t> repeat(uint16_t key, int times)
{
    return std::vector<uint16_t>(static_cast<size_t>(times), key);
}

}  // namespace keys
