// The screen subsystem's state as DOS loads the program: one reset for all
// of it, built from each part's own. For the simulated PC's reset; on DOS
// every run starts from a fresh image.
#pragma once

namespace screen {

// The current window and the window stack, the teletype's cell cache, the
// error box's guard, the screen buffer's segment and cursor, the palettes.
void reset_screen();

namespace detail {
void reset_video();
void reset_windows();
void reset_teletype();
void reset_text_blocks();
void reset_dos_error();
}  // namespace detail

}  // namespace screen
