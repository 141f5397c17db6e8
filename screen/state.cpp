/*
 * Delegates to the parts, because state such as the cell cache is private to its own file.
 */
#include "screen/state.h"

namespace screen {

void reset_screen()
{
    detail::reset_video();
    detail::reset_windows();
    detail::reset_teletype();
    detail::reset_text_blocks();
    detail::reset_dos_error();
}

}  // namespace screen
