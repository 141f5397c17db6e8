// brindext: BRINDEXT on the simulated PC, drawn in the terminal. The
// program's own code runs unchanged; this front end only shows the
// simulated text screen and feeds the simulated keyboard, and in a dry run
// reports the driver program that DOS would have started.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/sim/sim.h"
#include "process/process.h"
#include "terminal/display.h"
#include "terminal/glyphs.h"
#include "terminal/options.h"
#include "terminal/tty.h"
#include "transfer/transfer_run.h"

namespace {

using terminal::Options;

constexpr int fault_exit_code = 70;
constexpr int check_wait_ms = 20;        // a poll of INT 16h 01h waits this long
constexpr uint16_t host_entry = 0x0140;  // the host's handler in its segment
constexpr uint32_t bda_cursor_position = 0x450;
constexpr uint32_t bda_cursor_type = 0x460;

terminal::Tty tty;

void restore_and_fail(const char* message)
{
    tty.close();
    fprintf(stderr, "brindext: the simulated PC stopped: %s\n", message);
    fflush(stderr);
    _exit(fault_exit_code);
}

uint16_t bda16(uint32_t at)
{
    const uint8_t* m = sim::memory();
    return static_cast<uint16_t>(m[at] | m[at + 1] << 8);
}

// Shows the simulated screen, or a notice while the terminal is too small.
class Screen {
public:
    Screen(terminal::TerminalKind kind, bool sync_titles)
        : display_(kind.colours, kind.utf8, kind.cursor_shapes), sync_titles_(sync_titles)
    {
    }

    void refresh(unsigned keys_given)
    {
        int columns = 0;
        int rows = 0;
        tty.size(columns, rows);
        const bool fits = columns >= terminal::screen_columns && rows >= terminal::screen_rows;
        if (tty.take_redraw() || fits != fits_) {
            tty.write("\x1b[0m\x1b[2J");
            display_.invalidate();
            fits_ = fits;
            if (!fits) {
                show_notice(columns, rows);
            }
        }
        if (fits) {
            const uint8_t* cells = sim::memory() + uint32_t{sim::text_segment()} * 16;
            tty.write(
                display_.update(cells, terminal::bios_cursor(bda16(bda_cursor_position), bda16(bda_cursor_type))));
        }
        // Tests wait for this title: all before it has reached the terminal.
        if (sync_titles_ && keys_given != titled_) {
            titled_ = keys_given;
            tty.write("\x1b]2;brindext idle " + std::to_string(keys_given) + "\x1b\\");
        }
    }

private:
    // The notice's words, wrapped to the terminal's width, one line each.
    void show_notice(int columns, int rows)
    {
        const std::string lines[] = {
            "BRINDEXT needs an 80x25 terminal; this one is " + std::to_string(columns) + "x" + std::to_string(rows) +
                ".",
            "Enlarge the window, or press Ctrl-C to end.",
        };
        std::string out = "\x1b[?25l";
        int row = 0;
        for (const std::string& line : lines) {
            for (const std::string& piece : wrapped(line, static_cast<size_t>(columns))) {
                if (row < rows) {
                    out += "\x1b[" + std::to_string(++row) + ";1H" + piece;
                }
            }
        }
        tty.write(out);
    }

    static std::vector<std::string> wrapped(const std::string& text, size_t width)
    {
        std::vector<std::string> out;
        std::string line;
        size_t at = 0;
        while (at < text.size()) {
            const size_t blank = text.find(' ', at);
            const std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
            at = blank == std::string::npos ? text.size() : blank + 1;
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                out.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word.substr(0, width);
        }
        out.push_back(line);
        return out;
    }

    terminal::Display display_;
    bool sync_titles_;
    bool fits_ = true;
    unsigned titled_ = ~0u;
};

// Hands the terminal's keys to the simulated keyboard one at a time, when
// the program asks, as a typist's keys reach the BIOS.
class KeyFeed {
public:
    explicit KeyFeed(Screen& screen) : screen_(screen) {}

    void serve(bool wait_for_key)
    {
        for (;;) {
            // Before every key: Ctrl-C ends the run whatever is queued.
            tty.check_signals();
            if (!pending_.empty()) {
                sim::push_keys({pending_.front()});
                pending_.pop_front();
                ++given_;
                return;
            }
            screen_.refresh(given_);
            tty.read_keys(wait_for_key ? -1 : check_wait_ms, pending_);
            if (!wait_for_key && pending_.empty()) {
                screen_.refresh(given_);
                return;
            }
        }
    }

private:
    Screen& screen_;
    std::deque<uint16_t> pending_;
    unsigned given_ = 0;
};

std::string shown(std::string_view bytes, bool utf8)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20) {
            char hex[8] = {};
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else if (utf8) {
            terminal::append_utf8(out, terminal::unicode_of(b));
        } else {
            out += terminal::ascii_of(b);
        }
    }
    return out;
}

const char* why_nothing_ran()
{
    switch (transfer::transfer_run.stop) {
    case transfer::Stop::quit:
        return "the protocol menu was quit";
    case transfer::Stop::no_command:
        return transfer::transfer_run.direction == transfer::Direction::upload
                   ? "the protocol's send command is empty, as in a slot not defined"
                   : "the protocol's receive command is empty, as in a slot not defined";
    case transfer::Stop::gave_up:
        return "no file name was settled: the prompt, the picker or a question was given up";
    case transfer::Stop::too_long:
        return "the command line came out longer than DOS takes (253 characters, 125 after the program)";
    case transfer::Stop::none:
    case transfer::Stop::not_run:
        break;
    }
    return "the run ended before a driver";
}

// What DOS would have run, once the program has ended.
void report_dry_run(const terminal::HostSettings& host, bool utf8)
{
    const std::vector<sim::ExecAttempt>& attempts = sim::exec_attempts();
    printf("brindext: dry run, no program was started\n");
    if (attempts.empty()) {
        printf("program: none (BRINDEXT ran no driver: %s)\n", why_nothing_ran());
    } else {
        const sim::ExecAttempt& last = attempts.back();
        if (last.error == 0) {
            printf("program: %s\n", last.program.c_str());
        } else {
            std::string tried;
            for (const sim::ExecAttempt& a : attempts) {
                tried += (tried.empty() ? "" : ", ") + a.program;
            }
            printf("program: none found (tried %s; DOS error %u)\n", tried.c_str(), last.error);
        }
        const std::string& tail = last.tail;
        const size_t count = tail.empty() ? 0 : static_cast<uint8_t>(tail[0]);
        const std::string text = tail.substr(1, std::min(count, tail.size() > 0 ? tail.size() - 1 : 0));
        printf("tail: \"%s\" (%zu characters)\n", shown(text, utf8).c_str(), count);
    }
    const uint16_t base = host.port_digit == '1' ? sim::com1_base : sim::com2_base;
    printf("port afterwards: %s\n",
           terminal::host_text(host.port_digit, sim::divisor(base), sim::port(base + 3)).c_str());
}

void set_up_pc(const Options& options, const std::string& folder, bool mono)
{
    sim::reset();
    sim::set_fault_handler(restore_and_fail);
    // A monochrome terminal gets the program's monochrome sets as DOS would
    // on a monochrome display; the command tail stays as typed.
    sim::set_display(mono ? sim::Display::hercules : sim::Display::vga);
    sim::mount('C', folder);
    sim::set_current_drive('C');
    sim::set_command_tail(options.tail);
    sim::set_environment({"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"});
    if (options.have_host) {
        sim::place_host(options.host.port_digit, sim::host_segment, host_entry);
        sim::set_up_host_port(options.host.port_digit, options.host.divisor, options.host.line_control);
    }
    // A dry run: DOS found the program, and it ends at once with code 0.
    sim::set_child([](const sim::ChildRun&) -> uint8_t { return 0; });
    if (options.fault_function >= 0) {
        sim::fault_at_call(static_cast<uint8_t>(options.fault_function));
    }
}

// What the program wrote to DOS's standard output, once the screen was left.
void print_standard_output()
{
    for (const char c : sim::standard_output()) {
        if (c != '\r') {
            putchar(c);
        }
    }
}

// A folder that is not there is refused, not made: a typo would otherwise
// open an empty table and save it somewhere unexpected.
bool folder_usable(const std::string& given, std::filesystem::path& folder)
{
    std::error_code ec;
    folder = std::filesystem::absolute(given, ec);
    if (!ec && std::filesystem::is_directory(folder, ec)) {
        return true;
    }
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder, ec))) {
        fprintf(stderr, "brindext: there is no folder %s; make it first (mkdir) or give another\n",
                terminal::quoted(given).c_str());
    } else {
        fprintf(stderr, "brindext: %s is no folder\n", terminal::quoted(given).c_str());
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    setlocale(LC_ALL, "");
    Options options;
    std::string error;
    if (!terminal::parse_command_line(argc, argv, options, error)) {
        fprintf(stderr, "brindext: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        fputs(terminal::usage_text, stdout);
        return 0;
    }
    if (options.version) {
        fputs(terminal::version_text, stdout);
        return 0;
    }
    std::filesystem::path folder;
    if (!folder_usable(options.folder, folder)) {
        return 2;
    }
    const terminal::TerminalKind kind = terminal::terminal_kind();
    set_up_pc(options, folder.string(), kind.colours == terminal::Colours::none);
    const app::Options program = app::read_options(platform::entry_psp_segment());
    if (program.help_requested) {
        // /? only prints: no terminal is needed, nor asked for a key.
        sim::set_key_source([](bool) { restore_and_fail("a key was asked for while /? printed"); });
        app::start();
        print_standard_output();
        return sim::terminated() ? sim::exit_code() : 0;
    }
    if (!kind.addressable) {
        const char* term = getenv("TERM");
        fprintf(stderr,
                "brindext: the terminal %s (TERM) cannot place the cursor, which the screen needs; run brindext in one "
                "that can, e.g. xterm\n",
                terminal::quoted(term != nullptr ? term : "", 30).c_str());
        return 2;
    }
    if (!tty.open(kind, error)) {
        fprintf(stderr, "brindext: %s\n", error.c_str());
        return 2;
    }
    const char* sync = getenv("BRINDEXT_TEST_SYNC");
    Screen screen(kind, sync != nullptr && *sync != 0);
    KeyFeed feed(screen);
    sim::set_key_source([&feed](bool wait_for_key) { feed.serve(wait_for_key); });
    app::start();
    tty.close();
    print_standard_output();
    const int code = sim::terminated() ? sim::exit_code() : 0;
    const bool transfer = program.mode != app::Mode::setup;
    if (transfer && options.have_host) {
        report_dry_run(options.host, kind.utf8);
    } else if (transfer && code == static_cast<int>(process::ExitCode::no_host)) {
        fprintf(stderr,
                "brindext: no communications program runs here; for a dry run give a stand-in host, "
                "e.g. --host COM2:2400,7E1 before %s\n",
                program.mode == app::Mode::upload ? "/U" : "/D");
    }
    return code;
}
