// A template, the port's settings and typed names into the expansion, the
// length check and the command split: the line is the reference expansion
// of the macros (when typed names skip the file checks), a line that would
// not fit is refused whole, and a child gets the program's name split off,
// a tail of at most 125 characters ended by CR, and the two FCBs DOS parses
// from that tail. Nothing is left on the screen.
//
// Input: the 114-byte command unit (template, name required, global names
// allowed); the rate (a row of the baud table), data bits, parity, stop
// bits and port, each a byte folded onto what host detection can find;
// the direction (bit 0: upload); COMSPEC and the configuration directory,
// each up to its NUL (an empty COMSPEC is none); then names typed at the
// prompts, NUL between them.
#include <string.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "launch/run_command.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "screen/window.h"
#include "tests/fuzz/fuzz_pc.h"
#include "transfer/host_link.h"
#include "transfer/transfer_run.h"

namespace {

constexpr size_t name_most = 128;
constexpr size_t line_most = launch::command_text_most;

void put_nothing_back() {}

std::vector<std::string> typed_names;
std::string comspec;
bool expanded = false;
std::string expanded_text;  // command_tail's text before the run, which may change it
bool fitted = false;
std::vector<sim::ChildRun> children;

// What the expansion must give, or nothing when a name check decides.
std::string reference_line(const config::CommandUnit& unit, bool& too_long)
{
    const transfer::SerialState& s = transfer::serial_state;
    std::string line;
    size_t names_used = 0;
    const size_t size = sizeof unit.command;
    for (size_t at = 0; at < size && unit.command[at] != 0; ++at) {
        const char c = unit.command[at];
        if (c != '%') {
            line += c;
            continue;
        }
        if (at + 1 >= size || unit.command[at + 1] == 0) {
            break;
        }
        const char letter = unit.command[++at];
        switch (letter) {
        // clang-format off
        case 'X': line += transfer::transfer_run.config_directory; break;
        case '$': line += comspec.empty() ? "COMMAND.COM" : comspec; break;
        case 'B': line += s.baud_text; break;
        case 'C': line += s.port.digit; break;
        case 'D': line += s.data_bits; break;
        case 'P': line += s.parity; break;
        case 'p': line += static_cast<char>(s.parity | 0x20); break;
        case 'S': line += s.stop_bits; break;
        // clang-format on
        case 'F':
        case 'f': {
            std::string name = letter == 'f' ? transfer::transfer_run.config_directory : "";
            name += names_used < typed_names.size() ? typed_names[names_used] : "";
            ++names_used;
            line += name.substr(0, name_most);
            break;
        }
        default:
            line += letter;
            break;
        }
    }
    too_long = line.size() > line_most;
    return line.substr(0, line_most);
}

// Whether every name the template asks for goes in as typed: there is none,
// or the unit lets names skip the file checks.
bool names_as_typed(const config::CommandUnit& unit)
{
    for (size_t i = 0; i + 1 < sizeof unit.command && unit.command[i] != 0; ++i) {
        if (unit.command[i] == '%') {
            const char letter = unit.command[++i];
            if ((letter == 'F' || letter == 'f') && unit.global_allowed != config::yes) {
                return false;
            }
        }
    }
    return true;
}

bool is_delimiter(uint8_t c)
{
    return c <= 0x20 || strchr("/;,=+<>|\"[]", c) != nullptr;
}

config::CommandUnit unit_run;
launch::CommandTail tail;

void run_line()
{
    expanded = transfer::expand_template(unit_run, tail) == transfer::Stop::none;
    if (!expanded) {
        return;
    }
    const size_t length = strlen(tail.text);
    fuzz::check(tail.count == length, "the count is the text's length");
    tail.text[length] = '\r';
    expanded_text.assign(tail.text, length + 1);
    fitted = launch::fits_dos(tail);
    if (fitted) {
        static_cast<void>(launch::run_command(tail, platform::core_routine<put_nothing_back>));
    }
}

std::string blank_fcb()
{
    return std::string(1, '\0') + std::string(11, ' ') + std::string(25, '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    config::CommandUnit unit;
    memcpy(&unit, input.fixed(sizeof unit).data(), sizeof unit);
    fuzz::fresh_pc();
    transfer::SerialState& s = transfer::serial_state;
    // Settings as host detection derives them from the UART.
    const transfer::BaudEntry& rate = transfer::baud_table[input.byte() % transfer::baud_table_rows];
    memcpy(s.baud_text, rate.rate_text, sizeof rate.rate_text);
    s.baud_text[sizeof rate.rate_text] = 0;
    s.data_bits = static_cast<char>('5' + input.byte() % 4);
    s.parity = "NOEMS"[input.byte() % 5];
    s.stop_bits = static_cast<char>('1' + input.byte() % 2);
    s.port.digit = static_cast<char>('1' + input.byte() % 2);
    transfer::transfer_run.direction =
        (input.byte() & 1) != 0 ? transfer::Direction::upload : transfer::Direction::download;
    comspec = input.field(120);
    const std::string directory = input.field(sizeof transfer::transfer_run.config_directory - 1);
    typed_names.clear();
    std::vector<uint16_t> keys;
    while (!input.empty()) {
        std::string name;
        for (const char c : input.field(200)) {
            if (static_cast<uint8_t>(c) >= 0x20) {
                name += c;  // control characters would be editing keys
                keys.push_back(fuzz::typed(static_cast<uint8_t>(c)));
            }
        }
        typed_names.push_back(name);
        keys.push_back(fuzz::enter_key);
    }
    keys.insert(keys.end(), 8, fuzz::esc_key);

    if (!comspec.empty()) {
        sim::set_environment({"COMSPEC=" + comspec});
    }
    strcpy(transfer::transfer_run.config_directory, directory.c_str());
    unit_run = unit;
    tail = launch::CommandTail{};
    fuzz::write_file("XFER.COM", "");
    fuzz::write_file("A.TXT", "a");
    children.clear();
    sim::set_child([](const sim::ChildRun& run) {
        children.push_back(run);
        return uint8_t{0};
    });
    expanded = fitted = false;
    expanded_text.clear();
    fuzz::fill_screen_pattern();
    const std::string before = fuzz::screen_bytes();
    const screen::WindowState state_before = screen::window_state;
    if (!fuzz::with_keys(keys, run_line)) {
        return 0;  // a check still asks: nothing to compare
    }
    fuzz::check(fuzz::screen_bytes() == before, "the screen after the run");
    fuzz::check(memcmp(&screen::window_state, &state_before, sizeof state_before) == 0, "every window closed");

    // The whole expansion, CRs from the template included, and the CR
    // behind it; DOS's line ends at the first CR.
    const std::string text = expanded_text.substr(0, tail.count);
    if (names_as_typed(unit)) {
        bool too_long = false;
        const std::string line = reference_line(unit, too_long);
        fuzz::check(expanded == !too_long, "a line that does not fit is refused");
        if (expanded) {
            fuzz::check(text == line, "the expansion", line);
        }
    }
    if (!expanded) {
        fuzz::check(children.empty() && sim::exec_attempts().empty(), "nothing runs after a refusal");
        return 0;
    }
    // The split: the first word names the program, the rest is its tail.
    fuzz::check(text.size() <= line_most && expanded_text.size() == text.size() + 1 && expanded_text.back() == '\r',
                "the line's length and its CR");
    const std::string line = text.substr(0, text.find('\r'));
    size_t start = 0;
    while (start < line.size() && is_delimiter(static_cast<uint8_t>(line[start]))) {
        ++start;
    }
    size_t name_end = start;
    while (name_end < line.size() && !is_delimiter(static_cast<uint8_t>(line[name_end]))) {
        ++name_end;
    }
    const std::string program = line.substr(start, name_end - start);
    const std::string tail = line.substr(name_end);
    fuzz::check(fitted == (program.empty() || tail.size() <= launch::child_tail_most), "the length check", line);
    if (!fitted || program.empty()) {
        fuzz::check(children.empty() && sim::exec_attempts().empty(), "nothing runs without a program or room");
        return 0;
    }
    if (program.size() > launch::program_name_most) {
        fuzz::check(children.empty() && sim::exec_attempts().empty(), "no load of a name longer than a DOS path",
                    program);
        return 0;
    }
    fuzz::check(!sim::exec_attempts().empty() && sim::exec_attempts()[0].program == program, "the program run",
                program);
    for (const sim::ChildRun& run : children) {
        fuzz::check(run.tail == std::string(1, static_cast<char>(tail.size())) + tail + "\r", "the child's tail", tail);
        std::string fcb1 = blank_fcb();
        std::string fcb2 = blank_fcb();
        if (!tail.empty()) {
            const std::string parsed = tail + "\r";
            const platform::ParseResult first =
                platform::dos_parse_name(parsed.c_str(), 0x01, reinterpret_cast<uint8_t*>(fcb1.data()));
            if (parsed[first.consumed] != '\r') {
                platform::dos_parse_name(parsed.c_str() + first.consumed, 0x01,
                                         reinterpret_cast<uint8_t*>(fcb2.data()));
            }
        }
        fuzz::check(run.fcb1 == fcb1.substr(0, 16) && run.fcb2 == fcb2.substr(0, 16), "the child's FCBs", tail);
    }
    return 0;
}
