/*
 * Reads keys through the host's entries when they are set and through the BIOS otherwise, decided
 * afresh on each call.
 */
#include "keyboard/keyboard.h"

namespace keyboard {

HostLink host_link;

KeyCode read_key()
{
    if (!host_link.read_key_entry.is_null()) {
        return KeyCode{platform::far_call(host_link.read_key_entry).ax};
    }
    platform::BiosRegisters r;
    r.ax = 0x0000;
    platform::bios_keyboard(r);
    return KeyCode{r.ax};
}

PeekedKey peek_key()
{
    if (!host_link.peek_key_entry.is_null()) {
        const platform::FarCallResult result = platform::far_call(host_link.peek_key_entry);
        // The zero flag set means that no key waits; `key` is meaningful only when `waiting` is
        // true.
        return PeekedKey{!result.zero_flag, KeyCode{result.ax}};
    }
    platform::BiosRegisters r;
    r.ax = 0x0100;
    platform::bios_keyboard(r);
    return PeekedKey{!r.zero_flag, KeyCode{r.ax}};
}

bool read_yes_no()
{
    for (;;) {
        // Clearing bit 5 folds the case: 'y', 79h, becomes 59h, 'Y'.
        const uint8_t answer = read_key().character() & 0xDF;
        if (answer == 'Y') {
            return true;
        }
        if (answer == 'N') {
            return false;
        }
    }
}

}  // namespace keyboard
