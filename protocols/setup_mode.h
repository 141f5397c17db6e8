// Setup mode: the protocol menu, the form that edits one slot, and the
// table saved when the user leaves the menu.
#pragma once

#include "screen/text_block.h"

namespace protocols {

inline constexpr screen::WindowSpec setup_form_window{{0, 2, 17, 77}, &screen::palette_b};
inline constexpr screen::WindowSpec save_failed_window{{8, 5, 16, 74}, &screen::palette_b};

enum class SetupEnd : uint8_t { saved, not_saved };

// Until the table is saved, or the user, told why it could not be, leaves
// without saving it. `preview`, when given, shows the form's slot's
// command lines (F3 in the form); it must change nothing of the record.
[[nodiscard]] SetupEnd run_setup(void (*preview)() = nullptr);

}  // namespace protocols
