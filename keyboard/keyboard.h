// Every key the program reads: from the BIOS, or from the resident host's
// own keyboard entries once host detection has found them.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "text/text.h"

namespace keyboard {

// Characters of the keys the dialogs compare by character.
namespace character_of {
constexpr uint8_t backspace = 8;
constexpr uint8_t enter = 13;
constexpr uint8_t escape = 27;
}  // namespace character_of

// A key as the BIOS gives it: scan code in the high byte, character in the
// low byte; extended keys have character 0.
struct KeyCode {
    uint16_t value = 0;

    constexpr uint8_t character() const { return static_cast<uint8_t>(value & 0xFF); }
    constexpr uint8_t scan() const { return static_cast<uint8_t>(value >> 8); }
    constexpr bool extended() const { return character() == 0; }
    constexpr bool is_enter() const { return character() == character_of::enter; }
    constexpr bool is_backspace() const { return character() == character_of::backspace; }
    // Character 27 typed with Alt on the keypad has scan code 0: not Esc.
    constexpr bool is_escape() const { return character() == character_of::escape && scan() != 0; }
    constexpr bool is(uint8_t extended_scan) const { return extended() && scan() == extended_scan; }
};

// Scan codes of the extended keys that the dialogs act on.
namespace scan {
constexpr uint8_t f1 = 0x3B;
constexpr uint8_t f2 = 0x3C;
constexpr uint8_t f3 = 0x3D;
constexpr uint8_t f10 = 0x44;
constexpr uint8_t up = 0x48;
constexpr uint8_t left = 0x4B;
constexpr uint8_t right = 0x4D;
constexpr uint8_t down = 0x50;
constexpr uint8_t ins = 0x52;
constexpr uint8_t del = 0x53;
constexpr uint8_t ctrl_left = 0x73;
constexpr uint8_t ctrl_right = 0x74;
}  // namespace scan

// The resident host's two keyboard entries.
// All null until host detection succeeds; never cleared afterwards.
struct HostLink {
    platform::FarPtr peek_key_entry;
    platform::FarPtr read_key_entry;
};
// The subsystem's one record: no host entries at load.
extern HostLink host_link;

// Waits for a key and takes it out of the buffer.
KeyCode read_key();

struct PeekedKey {
    bool waiting = false;
    KeyCode key;
};
// Whether a key is waiting, and which, without taking it or waiting.
[[nodiscard]] PeekedKey peek_key();

// Waits for Y or N in either case: true for Y. Every other key is ignored.
[[nodiscard]] bool read_yes_no();

// a to z become A to Z; every other code, 80h to FFh included, stays.
constexpr uint8_t to_upper(uint8_t character)
{
    return static_cast<uint8_t>(text::to_upper(static_cast<char>(character)));
}

}  // namespace keyboard
