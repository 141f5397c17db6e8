// The window specs of the file name checks and the picker, with their colours.
#pragma once

#include "screen/spec_colours.h"
#include "transfer/file_checks.h"

namespace transfer {

inline constexpr screen::SpecColours window_colours[] = {
    {&picker_help_window, &screen::palette_b},
    {&pattern_notice_window, &screen::palette_b},
    {&pattern_prompt_window, &screen::palette_b},
    {&no_files_window, &screen::palette_b},
    {&overwrite_warning_window, &screen::palette_b},
};

}  // namespace transfer
