// The window specs of the protocol menu and setup mode, with their colours.
#pragma once

#include "protocols/protocol_menu.h"
#include "protocols/setup_mode.h"
#include "screen/spec_colours.h"

namespace protocols {

inline constexpr screen::SpecColours window_colours[] = {
    {&help_window, &screen::palette_a},
    {&protocol_menu_window, &screen::palette_a},
    {&setup_form_window, &screen::palette_b},
    {&clear_question_window, &screen::palette_b},
    {&save_failed_window, &screen::palette_b},
};

}  // namespace protocols
