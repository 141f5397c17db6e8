/*
 * Puts the program's global state back to its load-time values by assigning a freshly built record
 * over each one.
 */
#include "protocols/state.h"
#include "config/config_file.h"
#include "dialogs/line_editor.h"
#include "keyboard/keyboard.h"
#include "launch/resident.h"
#include "platform/platform.h"
#include "process/process.h"
#include "screen/state.h"
#include "transfer/host_link.h"
#include "transfer/state.h"

namespace platform {

void reset_program_state()
{
    process::state = process::State{};
    keyboard::host_link = keyboard::HostLink{};
    screen::state = screen::State{};
    config::state = config::State{};
    // Kept outside config::State, so the line above leaves it alone; without this it would still
    // name the file an earlier run found.
    config::config_path = config::config_file_name;
    dialogs::state = dialogs::State{};
    protocols::state = protocols::State{};
    launch::child_start = launch::ChildStart{};
    transfer::state = transfer::State{};
    transfer::serial_state = transfer::SerialState{};
}

}  // namespace platform
