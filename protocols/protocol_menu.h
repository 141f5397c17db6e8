// The protocol menu that both modes begin with: the 15 slots by their
// current names, a help text beside it, and the choice of one slot.
#pragma once

#include <stdint.h>

#include "screen/text_block.h"

namespace protocols {

inline constexpr screen::WindowSpec protocol_menu_window{{2, 0, 22, 32}, &screen::palette_a};
inline constexpr screen::WindowSpec help_window{{18, 33, 22, 79}, &screen::palette_a};
inline constexpr screen::WindowSpec clear_question_window{{9, 34, 11, 66}, &screen::palette_b};

extern const screen::TextBlock setup_menu_help;
extern const screen::TextBlock edit_form_help;
extern const screen::TextBlock transfer_menu_help;

// The menu's answer: a slot of the table, 0 to 14, or none (Quit, Esc).
struct Choice {
    static constexpr uint8_t none = 0xFF;
    uint8_t slot = none;

    constexpr bool quit() const { return slot == none; }
};

// Whether Del on a slot offers to put it back to the default record.
enum class SlotClearing : uint8_t { off, on };

// Shows `help` and the menu (A highlighted), and returns the chosen slot
// with a copy of it in config::current_protocol, or none for Quit and
// Esc, leaving config::current_protocol as it was. None too, with nothing
// drawn, when a window of the menu cannot be opened. With clearing on,
// Del on a slot asks whether to clear it; Y clears it in the table, and
// the menu goes on.
[[nodiscard]] Choice choose_protocol(const screen::TextBlock& help, SlotClearing clearing = SlotClearing::off);

}  // namespace protocols
