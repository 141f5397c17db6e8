/*
 * Walks a half-open range of pairings, so an empty list changes nothing.
 */
#include "screen/spec_colours.h"

namespace screen {

void copy_colours(const SpecColours* first, const SpecColours* end)
{
    for (const SpecColours* entry = first; entry != end; ++entry) {
        entry->spec->palette = *entry->colours;
    }
}

}  // namespace screen
