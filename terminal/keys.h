// Keys as the terminal library decodes them, turned into the BIOS key
// words (scan code high, character low) that the program reads from INT 16h.
#pragma once

#include <stdint.h>

#include <termkey.h>

namespace terminal {

// At most two words: no dialog acts on Alt keys, so Alt-x (which is how a
// terminal reports Esc typed quickly before x) gives Esc, then x.
struct BiosKeys {
    uint16_t words[2] = {};
    uint8_t count = 0;
};

BiosKeys bios_keys(const TermKeyKey& key);

}  // namespace terminal
