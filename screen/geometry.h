// Small value types for places on the text screen.
#pragma once

#include <stdint.h>

namespace screen {

// A cell: row and column from the screen's top-left corner.
struct Position {
    uint8_t row = 0;
    uint8_t col = 0;
};

// A rectangle of cells, its bounds inclusive.
struct Rect {
    uint8_t top = 0;
    uint8_t left = 0;
    uint8_t bottom = 0;
    uint8_t right = 0;
};

// The cells inside a frame on `r`'s outer cells.
constexpr Rect inside(const Rect& r)
{
    return Rect{static_cast<uint8_t>(r.top + 1), static_cast<uint8_t>(r.left + 1), static_cast<uint8_t>(r.bottom - 1),
                static_cast<uint8_t>(r.right - 1)};
}

}  // namespace screen
