#include "transfer/preview.h"

#include "config/config_file.h"
#include "dialogs/specs.h"
#include "keyboard/keyboard.h"
#include "platform/text.h"
#include "screen/window.h"
#include "transfer/host_link.h"
#include "transfer/transfer_run.h"

namespace transfer {

constexpr screen::WindowSpec preview_bounds{{3, 0, 20, 79}, {}};
screen::WindowSpec preview_window = preview_bounds;

namespace {

using dialogs::rule;

// The fixed rows; the port, each command's state and its line are put in
// after the labels and in the four rows below each label.
inline constexpr auto preview_text = screen::join_text(
    " Port:\r\n"
    " %F, %f: the sample name REPORT.ZIP\r\n",
    rule,
    " Send:\r\n\n\n\n\n",
    rule,
    " Receive:\r\n\n\n\n\n",
    rule,
    " Any key: back to the form");
const screen::TextBlock preview_block = screen::text_block(preview_window, preview_text.text);

constexpr uint8_t port_row = 4;
constexpr uint8_t send_row = 7;
constexpr uint8_t receive_row = 13;

// The port is shown through the expansion too, as the macros give it.
inline constexpr char port_template[] = "COM%C:%B,%D%P%S";
inline constexpr char live_port[] = ", the communications program's";
inline constexpr char sample_port[] = ", a sample: no host at a known speed";
inline constexpr char fits[] = " fits DOS";
inline constexpr char too_long[] = " too long for DOS: nothing would run";
inline constexpr char empty[] = " empty: nothing would run";

void say(const char* text)
{
    const uint16_t length = text::length(text);
    screen::print_literal(platform::far_of_bytes(text, static_cast<uint16_t>(length + 1)), length);
}

// The live port of a resident host, else COM2 at 2400 baud, 7E1.
const char* choose_port()
{
    if (find_host_port() == HostFound::found) {
        return live_port;
    }
    SerialState& s = serial_state;
    s.port = SerialPort{'2', 0x2F8, 0x0B};
    memcpy(s.baud_text, "2400", 5);
    s.data_bits = '7';
    s.parity = 'E';
    s.stop_bits = '1';
    return sample_port;
}

launch::CommandTail preview_tail;

// Expands `command` with the sample names and draws it from (row, col),
// wrapping inside the window; whether it would run whole.
bool show_expanded(const config::CommandUnit& command, uint8_t row, uint8_t col)
{
    launch::CommandTail& tail = preview_tail;
    const bool whole = expand_template(command, serial_state, tail, FileNames::sample);
    const uint16_t length = text::length(tail.text);
    tail.text[length] = screen::control::carriage_return;
    tail.count = static_cast<uint8_t>(length);
    screen::window_state.cursor_row = row;
    screen::window_state.cursor_col = col;
    screen::print_literal(platform::far_of(tail.text), length);
    return length != 0 && whole && launch::fits_dos(tail);
}

// One command: its line in the rows below its label, its state after it.
void show_command(const config::CommandUnit& command, uint8_t row, uint8_t label_end)
{
    const bool runs = show_expanded(command, static_cast<uint8_t>(row + 1), 1);
    screen::window_state.cursor_row = row;
    screen::window_state.cursor_col = label_end;
    say(runs ? fits : command.command[0] == 0 ? empty : too_long);
}

}  // namespace

void reset_preview()
{
    preview_window = preview_bounds;
    preview_tail = launch::CommandTail{};
}

void show_command_preview()
{
    const char* source = choose_port();
    form_config_directory();
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(preview_block, true)) {
        return;
    }
    config::CommandUnit port_line{};
    memcpy(port_line.command, port_template, sizeof port_template);
    show_expanded(port_line, port_row, 8);
    say(source);
    show_command(config::current_protocol.send, send_row, 7);
    show_command(config::current_protocol.receive, receive_row, 10);
    keyboard::read_key();
    screen::close_windows_to(mark);
}

}  // namespace transfer
