// The file picker of the upload check: the files a name stands for,
// listed a page at a time down the right edge of the screen, a bar that
// Up and Down move and Enter acts on, Last Page and Next Page above the
// names, C for a new pattern, Esc or F10 to abort.
#pragma once

#include <stdint.h>

#include "screen/text_block.h"
#include "transfer/state.h"

namespace transfer {

// What the picker may append to search_name: a name under test leaves
// room for it.
inline constexpr char all_files_below[] = "\\*.*";

// What a file name check ends in: accept or abort; one round of the
// upload check, and the picker, may also end in no files for the name or
// in the user asking for a new pattern (C in the picker).
enum class Check : uint8_t { accept, abort, no_files, new_pattern };

// Lists the files search_name stands for: a directory's files, else the
// name as a pattern, as a directory, as the start of names. accept: the
// picked name follows the pattern's directory in search_name. no_files:
// nothing matched. new_pattern: the user pressed C. abort: Esc, F10, a
// window that could not be opened (nothing is drawn then), no memory for
// the list, or a search DOS ordered to stop. The windows open before the
// list takes its block, so a short list holds one name a paragraph of
// what they leave. The DOS block of the list and every window are given
// back.
[[nodiscard]] Check pick_file();

// The picker's windows, in palette_b.
inline constexpr screen::WindowSpec picker_help_window{{0, 23, 4, 63}, &screen::palette_b};
inline constexpr screen::WindowSpec pattern_notice_window{{19, 4, 23, 63}, &screen::palette_b};

}  // namespace transfer
