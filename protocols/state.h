// The protocol screens' state in one record, as DOS loads it; the
// simulated PC's reset assigns a fresh one.
#pragma once

#include <stdint.h>

#include "dialogs/specs.h"
#include "process/environment.h"
#include "protocols/protocol_menu.h"

namespace protocols {

// The menu's text: title, two rules, 15 slot lines, Quit and a NUL
// (protocol_menu.cpp checks the sum).
constexpr uint16_t menu_text_size = 219;

struct State {
    char protocol_menu_text[menu_text_size] = {};    // built when the menu opens
    SlotClearing slot_clearing = SlotClearing::off;  // as choose_protocol was asked
    // F3 in the form: what the slot's commands come to, shown by transfer
    // mode's own expansion, which start-up hands in (it lies above this
    // layer).
    dialogs::FormCommand command_preview = nullptr;
    char shown_path[process::full_path_size] = {};  // the failed save's path
};
extern State state;

}  // namespace protocols
