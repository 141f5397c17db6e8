#include "transfer/transfer_run.h"

#include "config/config_file.h"
#include "dialogs/line_editor.h"
#include "process/environment.h"
#include "protocols/protocol_menu.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "text/far_text.h"
#include "text/text.h"
#include "transfer/file_checks.h"
#include "transfer/host_link.h"

namespace transfer {

State state;

namespace {

using platform::FarPtr;

constexpr uint16_t template_size = sizeof(config::CommandUnit::command);

// kept as is: "File" with its capital.
inline constexpr char file_prompt[] = "Enter name of File: ";
inline constexpr char no_comspec[] = "COMMAND.COM";

constexpr Line& line = state.line;
// The tail's text that the expansion writes: bound afresh to its tail by
// every expansion, so it needs no reset.
text::BoundedText<launch::command_text_most> line_text{run_tail.text};

bool put(char c)
{
    return line_text.append(c);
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

// The directory of the configuration file with its trailing backslash;
// the current directory when that path cannot be made.
void form_config_directory()
{
    constexpr uint16_t name_length = sizeof(config::config_file_name) - 1;
    char* const directory = transfer_run.config_directory;
    directory[0] = 0;
    // The bare file name is tried only if the configured path fails; it resolves against the
    // current directory. If both fail, the directory stays empty and %X writes nothing.
    if (process::full_path_name(config::config_path, directory) != process::FullPath::ok &&
        process::full_path_name(config::config_file_name, directory) != process::FullPath::ok) {
        directory[0] = 0;
        return;
    }
    const uint16_t length = text::length(directory);
    // Cuts the file name off the full path and keeps the backslash before it: a 20-character path
    // ending in a 10-character name is cut at index 10. A path shorter than the name becomes
    // empty.
    directory[length >= name_length ? length - name_length : 0] = 0;
}

// Asks for a file name and passes it through its check. Nullptr: abort.
const char* ask_file_name(bool with_directory)
{
    // A prompt that cannot be shown is an empty answer, which ends the run.
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::open_window({0, 0, 3, 79}, screen::palette_a.text(), screen::palette_a.frame())) {
        return nullptr;
    }
    screen::draw_frame();
    screen::window_state.cursor_row = 1;
    screen::window_state.cursor_col = 2;
    screen::set_cursor_pos(1, 2);
    screen::print_text(platform::far_of(file_prompt), screen::palette_a);
    const dialogs::CountedLine& typed =
        dialogs::prompt_line(typed_name_most, with_directory ? transfer_run.config_directory : "");
    screen::close_windows_to(mark);
    char* const name = line.typed_name;
    memcpy(name, typed.text, typed.count);
    name[typed.count] = 0;
    if (line.command.global_allowed == config::yes) {
        return name;
    }
    if (check_file_name(transfer_run.direction, name) == Check::abort) {
        return nullptr;
    }
    return transfer_run.direction == Direction::upload ? search_name : name;
}

bool put_macro(char letter)
{
    const SerialState& s = serial_state;
    switch (letter) {
    case '%':
        return put('%');
    case 'X':
        return put_text(transfer_run.config_directory);
    case '$': {
        const FarPtr comspec = process::get_env("COMSPEC");
        return comspec.is_null() ? put_text(no_comspec) : text::append_far(line_text, comspec);
    }
    case 'B':
        return put_text(s.baud_text);
    case 'C':
        return put(s.port.digit);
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
        const char* name = line.names == FileNames::sample ? sample_file_name : ask_file_name(letter == 'f');
        return name != nullptr && put_text(name);
    }
    default:
        return put(letter);
    }
}

RunEnd run_transfer(Direction direction)
{
    transfer_run.direction = direction;
    const HostFound host = detect_host();
    if (host != HostFound::found) {
        return host == HostFound::absent ? RunEnd::no_host : RunEnd::unknown_speed;
    }
    if (protocols::choose_protocol(protocols::transfer_menu_help).quit()) {
        transfer_run.stop = Stop::quit;
        return RunEnd::nothing_started;
    }
    const config::CommandUnit& command =
        direction == Direction::upload ? config::current_protocol.send : config::current_protocol.receive;
    transfer_run.stop = build_command_line(command);
    if (transfer_run.stop != Stop::none) {
        return RunEnd::nothing_started;  // never a cut command line
    }
    serial_state.friendly = config::current_protocol.friendly;
    const bool started = launch::run_command(run_tail, platform::core_routine<restore_port>);
    restore_port();
    transfer_run.stop = started ? Stop::none : Stop::not_run;
    return started ? RunEnd::driver_started : RunEnd::nothing_started;
}

// The whole template into line_text; false at the first piece that does
// not fit (line_text says so) or at a file name given up.
bool expand_line()
{
    const char* const command = line.command.command;
    // Bounded by the array's size as well as by a zero, so a template that fills its whole field
    // needs no terminator.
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
        // Steps onto the letter, and the loop's own increment then passes it. With a baud_text of
        // 9600, "-b%B" writes "-b" and then "9600".
        if (!put_macro(command[++at])) {
            return false;
        }
    }
    return true;
}

}  // namespace

Stop expand_template(const config::CommandUnit& command_unit, launch::CommandTail& tail, FileNames names)
{
    tail = launch::CommandTail{};
    line.command = command_unit;
    line_text = text::BoundedText<launch::command_text_most>(tail.text);
    line.names = names;
    if (!expand_line()) {
        return line_text.overflowed() ? Stop::too_long : Stop::gave_up;
    }
    tail.count = static_cast<uint8_t>(line_text.size());
    return Stop::none;
}

Stop build_command_line(const config::CommandUnit& command, FileNames names)
{
    form_config_directory();
    launch::CommandTail& tail = run_tail;
    const Stop expanded = expand_template(command, tail, names);
    if (expanded != Stop::none) {
        return expanded;
    }
    if (command.command[0] == 0) {
        return Stop::no_command;
    }
    tail.text[tail.count] = screen::control::carriage_return;
    return launch::fits_dos(tail) ? Stop::none : Stop::too_long;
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
