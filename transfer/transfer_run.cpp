#include "transfer/transfer_run.h"

#include "config/config_file.h"
#include "dialogs/line_editor.h"
#include "platform/text.h"
#include "process/environment.h"
#include "protocols/protocol_menu.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "transfer/file_checks.h"
#include "transfer/host_link.h"

namespace transfer {

Direction transfer_direction = Direction::download;
config::CommandUnit chosen_command;
char config_directory[80];
launch::CommandTail command_tail;
Stop run_stop = Stop::none;

namespace {

using platform::FarPtr;

constexpr uint16_t template_size = sizeof(chosen_command.command);
constexpr uint8_t name_most = 128;

// kept as is: "File" with its capital.
inline constexpr char file_prompt[] = "Enter name of File: ";
inline constexpr char no_comspec[] = "COMMAND.COM";

// Where the expansion writes next in command_tail's text.
uint16_t text_length = 0;
// The typed name, cut at its count.
char typed_name[name_most + 1];

bool put(char c)
{
    if (text_length >= launch::command_text_most) {
        run_stop = Stop::too_long;
        return false;
    }
    command_tail.text[text_length++] = c;
    return true;
}

bool put_text(const char* s)
{
    for (; *s != 0; ++s) {
        if (!put(*s)) {
            return false;
        }
    }
    return true;
}

bool put_far_text(FarPtr s)
{
    for (uint8_t c = platform::far_read8(s); c != 0; s = s.plus(1), c = platform::far_read8(s)) {
        if (!put(static_cast<char>(c))) {
            return false;
        }
    }
    return true;
}

// The directory of the configuration file with its trailing backslash;
// the current directory when that path cannot be made.
void form_config_directory()
{
    constexpr uint16_t name_length = sizeof(config::config_file_name) - 1;
    config_directory[0] = 0;
    if (process::full_path_name(config::config_path, config_directory) != process::full_path_ok &&
        process::full_path_name(config::config_file_name, config_directory) != process::full_path_ok) {
        config_directory[0] = 0;
        return;
    }
    const uint16_t length = text::length(config_directory);
    config_directory[length >= name_length ? length - name_length : 0] = 0;
}

// Asks for a file name and passes it through its check. Nullptr: abort.
const char* ask_file_name(bool with_directory)
{
    // A prompt that cannot be shown is an empty answer, which ends the run.
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::open_window(0, 0, 3, 79, screen::palette_a.entry[0], screen::palette_a.entry[7])) {
        return nullptr;
    }
    screen::draw_frame();
    screen::window_state.cursor_row = 1;
    screen::window_state.cursor_col = 2;
    screen::set_cursor_pos(1, 2);
    screen::print_text(platform::far_of(file_prompt), screen::palette_a);
    const dialogs::CountedLine& line = dialogs::prompt_line(name_most, with_directory ? config_directory : "");
    screen::close_windows_to(mark);
    memcpy(typed_name, line.text, line.count);
    typed_name[line.count] = 0;
    if (chosen_command.global_allowed == config::yes) {
        return typed_name;
    }
    if (check_file_name(transfer_direction, typed_name) == Check::abort) {
        return nullptr;
    }
    return transfer_direction == Direction::upload ? search_name : typed_name;
}

bool put_macro(char letter)
{
    const SerialState& s = serial_state;
    switch (letter) {
    case '%':
        return put('%');
    case 'X':
        return put_text(config_directory);
    case '$': {
        const FarPtr comspec = process::get_env("COMSPEC");
        return comspec.is_null() ? put_text(no_comspec) : put_far_text(comspec);
    }
    case 'B':
        return put_text(s.baud_text);
    case 'C':
        return put(s.port_digit);
    case 'D':
        return put(s.data_bits);
    case 'P':
        return put(s.parity);
    case 'p':
        return put(static_cast<char>(s.parity | 0x20));
    case 'S':
        return put(s.stop_bits);
    case 'F':
    case 'f': {
        const char* name = ask_file_name(letter == 'f');
        if (name == nullptr) {
            run_stop = Stop::gave_up;
            return false;
        }
        return put_text(name);
    }
    default:
        return put(letter);
    }
}

RunEnd run_transfer(Direction direction)
{
    transfer_direction = direction;
    if (!detect_host()) {
        return RunEnd::no_host;
    }
    if (protocols::choose_protocol(protocols::transfer_menu_help) == protocols::choice_quit) {
        run_stop = Stop::quit;
        return RunEnd::nothing_started;
    }
    chosen_command =
        direction == Direction::upload ? config::current_protocol.send : config::current_protocol.receive;
    form_config_directory();
    command_tail = launch::CommandTail{};
    if (chosen_command.command[0] == 0) {
        run_stop = Stop::no_command;
        return RunEnd::nothing_started;
    }
    if (!expand_template()) {
        return RunEnd::nothing_started;
    }
    command_tail.text[text_length] = screen::control::carriage_return;
    command_tail.count = static_cast<uint8_t>(text_length);
    if (!launch::fits_dos(command_tail)) {
        run_stop = Stop::too_long;
        return RunEnd::nothing_started;  // never a cut command line
    }
    serial_state.friendly = config::current_protocol.friendly;
    const bool started = launch::run_command(command_tail, restore_port);
    restore_port();
    run_stop = started ? Stop::none : Stop::not_run;
    return started ? RunEnd::driver_started : RunEnd::nothing_started;
}

}  // namespace

bool expand_template()
{
    text_length = 0;
    const char* const command = chosen_command.command;
    for (uint16_t at = 0; at < template_size && command[at] != 0; ++at) {
        const char c = command[at];
        if (c != '%') {
            if (!put(c)) {
                return false;
            }
            continue;
        }
        if (at + 1 >= template_size || command[at + 1] == 0) {
            break;  // a % at the end: nothing
        }
        if (!put_macro(command[++at])) {
            return false;
        }
    }
    return true;
}

RunEnd run_upload()
{
    return run_transfer(Direction::upload);
}

RunEnd run_download()
{
    return run_transfer(Direction::download);
}

}  // namespace transfer
