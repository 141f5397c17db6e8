/*
 * Puts the program's state back to its starting values by calling one reset routine per module,
 * from the process data through screen and configuration to the transfer run.
 */
#include "config/config_file.h"
#include "dialogs/line_editor.h"
#include "keyboard/keyboard.h"
#include "launch/run_command.h"
#include "platform/platform.h"
#include "process/process.h"
#include "protocols/protocol_menu.h"
#include "screen/state.h"
#include "transfer/transfer_run.h"

namespace platform {

void reset_program_state()
{
    process::reset_process();
    keyboard::reset_keyboard();
    screen::reset_screen();
    config::reset_config();
    dialogs::reset_dialogs();
    protocols::reset_protocols();
    launch::reset_launch();
    transfer::reset_transfer();
}

}  // namespace platform
