// The checks a typed file name goes through before it joins a command
// line: a download name is tested for a file it would overwrite; an upload
// name must end up naming one existing file, picked from a list if need be.
#pragma once

#include <stdint.h>

#include "screen/text_block.h"
#include "transfer/direction.h"
#include "transfer/file_picker.h"

namespace transfer {

// `name`: NUL-terminated, up to 128 characters. Each check ends in accept
// or abort. On accept the name to use
// is in search_name. In both checks a window that cannot be opened (the
// picker's, a prompt's, a question's) aborts, with nothing drawn.
[[nodiscard]] Check check_upload_name(const char* name);
// On accept the name to use is `name` itself.
[[nodiscard]] Check check_download_name(const char* name);
// The check of a name typed for a transfer in `direction`.
[[nodiscard]] Check check_file_name(Direction direction, const char* name);

// The windows of the checks, in palette_b like the picker's.
inline constexpr screen::WindowSpec pattern_prompt_window{{0, 0, 3, 79}, &screen::palette_b};
inline constexpr screen::WindowSpec no_files_window{{10, 17, 14, 63}, &screen::palette_b};
inline constexpr screen::WindowSpec overwrite_warning_window{{8, 20, 16, 59}, &screen::palette_b};

}  // namespace transfer
