// The protocol menu that both modes begin with: the 15 slots by their
// current names, a help text beside it, and the choice of one slot.
#pragma once

#include <stdint.h>

#include "screen/text_block.h"

namespace protocols {

extern screen::WindowSpec protocol_menu_window;  // rows 2-22, columns 0-32
extern screen::WindowSpec help_window;           // rows 18-22, columns 33-79
extern screen::WindowSpec clear_question_window;  // rows 9-11, columns 34-66

extern const screen::TextBlock setup_menu_help;
extern const screen::TextBlock edit_form_help;
extern const screen::TextBlock transfer_menu_help;

constexpr uint8_t choice_quit = 0xFF;

// Whether Del on a slot offers to put it back to the default record.
enum class SlotClearing : uint8_t { off, on };

// Shows `help` and the menu (A highlighted), and returns the chosen slot
// 0 to 14 with a copy of it in config::current_protocol, or choice_quit
// for Quit and Esc, leaving config::current_protocol as it was. Quit too,
// with nothing drawn, when a window of the menu cannot be opened. With
// clearing on, Del on a slot asks whether to clear it; Y clears it in the
// table, and the menu goes on.
uint8_t choose_protocol(const screen::TextBlock& help, SlotClearing clearing = SlotClearing::off);

}  // namespace protocols
