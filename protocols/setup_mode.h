// Setup mode: the protocol menu and the edit form, then the saved table.
#pragma once

namespace protocols {

void run_setup();

}  // namespace protocols
