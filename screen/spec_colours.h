// A window spec paired with the working colour set it takes: each subsystem
// lists its own, and start-up copies the chosen sets into all of them.
#pragma once

#include <stdint.h>

#include "screen/text_block.h"

namespace screen {

struct SpecColours {
    WindowSpec* spec = nullptr;
    const Palette* colours = nullptr;
};

// Each entry's colour set into its spec.
void copy_colours(const SpecColours* first, const SpecColours* end);

template <uint8_t N> void copy_colours(const SpecColours (&list)[N])
{
    copy_colours(list, list + N);
}

}  // namespace screen
