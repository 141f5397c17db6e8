#include "transfer/preview.h"

#include "config/config_file.h"
#include "keyboard/keyboard.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "text/text.h"
#include "transfer/host_link.h"
#include "transfer/transfer_run.h"

namespace transfer {

namespace {

// Framed; inside, 78 columns and 14 rows: the title, the port, then each
// command's label and up to 4 rows (a line of 253 characters).
constexpr screen::Rect box{3, 0, 18, 79};

// The port is shown through the expansion too, as the macros give it.
inline constexpr char port_template[] = " port COM%C:%B,%D%P%S";
inline constexpr char live_port[] = "Live";
inline constexpr char sample_port[] = "Sample";
inline constexpr char send_label[] = "\r\n\nSend: ";
inline constexpr char receive_label[] = "\r\n\nReceive: ";
inline constexpr char fits[] = "fits DOS\r\n";
// Behind the program's name, what DOS passes on; a line past its room.
inline constexpr char too_long[] = "too long for DOS: ";
inline constexpr char tail_limit[] = " of 125 characters\r\n";
inline constexpr char line_limit[] = "over 253 characters\r\n";
static_assert(launch::child_tail_most == 125 && launch::command_text_most == 253);
inline constexpr char empty[] = "empty\r\n";
inline constexpr char title[] = "Command preview (any key closes it)\r\n";

constexpr config::CommandUnit& port_line = state.port_line;

void say(const char* text)
{
    screen::print_text(platform::far_of_bytes(text, static_cast<uint16_t>(text::length(text) + 1)), screen::palette_a);
}

// A tail's length: a CommandTail holds at most 253.
void say_number(uint8_t n)
{
    char digits[4] = {};
    uint8_t at = sizeof digits - 1;
    do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n = static_cast<uint8_t>(n / 10);
    } while (n != 0);
    say(digits + at);
}

// The line as built; one past a CommandTail's room holds what fitted,
// NUL-terminated (its count stays 0).
void show_tail()
{
    screen::print_literal(platform::far_of(run_tail.text),
                          run_tail.count != 0 ? run_tail.count : launch::command_text_most);
}

// The live port of a resident host, else COM2 at 2400 baud, 7E1, and
// which of the two it is.
void show_port()
{
    if (find_host_port() == HostFound::found) {
        say(live_port);
    } else {
        SerialState& s = serial_state;
        s.port.digit = '2';
        s.baud_text[0] = '2';
        s.baud_text[1] = '4';
        s.baud_text[2] = '0';
        s.baud_text[3] = '0';
        s.baud_text[4] = 0;
        s.data_bits = '7';
        s.parity = 'E';
        s.stop_bits = '1';
        say(sample_port);
    }
    memcpy(port_line.command, port_template, sizeof port_template);
    // The port's macros always fit; the line shows whatever came out.
    static_cast<void>(build_command_line(port_line, FileNames::sample));
    show_tail();
}

// After its label: whether the command would run (a line too long, by
// how much), then its line.
void show_command(const config::CommandUnit& command)
{
    const Stop stop = build_command_line(command, FileNames::sample);
    if (stop == Stop::none) {
        say(fits);
    } else if (stop == Stop::no_command) {
        say(empty);
    } else {
        say(too_long);
        if (run_tail.count == 0) {
            say(line_limit);
        } else {
            say_number(static_cast<uint8_t>(launch::tail_length(run_tail)));
            say(tail_limit);
        }
    }
    show_tail();
}

}  // namespace

void show_command_preview()
{
    if (!screen::open_window(box, screen::palette_a.text(), screen::palette_a.frame())) {
        return;
    }
    screen::draw_frame();
    screen::clear_window();  // the cursor inside the frame
    say(title);
    show_port();
    say(send_label);
    show_command(config::current_protocol.send);
    say(receive_label);
    show_command(config::current_protocol.receive);
    keyboard::read_key();
    screen::close_window();
}

}  // namespace transfer
