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

}  // namespace screen
