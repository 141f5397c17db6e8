// A yes/no question in a framed window: the file checks' warnings and
// setup mode's question before a slot is cleared.
#pragma once

#include "screen/text_block.h"

namespace dialogs {

// Shows the question's window until Y or N (either case) is typed; every
// other key is ignored. A question that cannot be shown is answered N,
// unread. The window is closed again.
[[nodiscard]] bool ask_yes_no(const screen::TextBlock& question);

}  // namespace dialogs
