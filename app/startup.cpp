#include "app/startup.h"

#include "config/config_file.h"
#include "process/process.h"
#include "protocols/setup_mode.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "transfer/host_link.h"
#include "transfer/preview.h"
#include "transfer/transfer_run.h"

namespace app {

namespace {

using process::psp::tail_count;
using process::psp::tail_end;
using process::psp::tail_text;
using screen::control::carriage_return;
constexpr uint16_t standard_output = 1;  // DOS's handle, so that > redirects it

// clang-format off
constexpr char usage_text[] =
    "BRINDEXT " BRINDEXT_VERSION ": external file-transfer protocols for the communications program.\r\n"
    "\r\n"
    "  BRINDEXT       setup: edit the protocols A to O, kept in BRINDEXT.DAT\r\n"
    "  BRINDEXT /U    upload with a protocol's send command\r\n"
    "  BRINDEXT /D    download with a protocol's receive command\r\n"
    "  /B             monochrome colours (anywhere in the line)\r\n"
    "  /?             this text\r\n"
    "\r\n"
    "Options are upper case; the first slash decides the mode. /U and /D need\r\n"
    "the communications program loaded. BRINDEXT.DAT is looked for in the\r\n"
    "current directory, then along PATH, and saved where it was found.\r\n"
    "\r\n"
    "Exit codes: 0 setup ended or a driver was started, 1 the communications\r\n"
    "program is not loaded, 2 no driver was started, 3 not enough memory,\r\n"
    "4 a processor older than a 386, 5 setup ended without saving.\r\n";
// clang-format on

constexpr char no_host_text[] = "BRINDEXT: the communications program is not loaded.\r\n";
// The host is there, but its port's speed is not known: said as it is,
// with the port and the divisor that its UART holds, written in place.
char speed_text[] = "BRINDEXT: COM? runs at a speed BRINDEXT does not know (divisor ";
constexpr uint16_t speed_port_at = 13;
char speed_number[] = "00000).\r\n";
constexpr uint16_t speed_digits = 5;

// Text for standard output, without its closing NUL.
template <uint16_t Size>
void print(const char (&text)[Size])
{
    platform::dos_write(standard_output, text, Size - 1);
}

void print_unknown_speed(char port_digit, uint16_t divisor)
{
    speed_text[speed_port_at] = port_digit;
    uint16_t first = speed_digits;
    do {
        speed_number[--first] = static_cast<char>('0' + divisor % 10);
        divisor = static_cast<uint16_t>(divisor / 10);
    } while (divisor != 0);
    print(speed_text);
    platform::dos_write(standard_output, speed_number + first, static_cast<uint16_t>(sizeof speed_number - 1 - first));
}

// The tail's characters, from 81h up to the carriage return.
class TailReader {
public:
    explicit TailReader(uint16_t psp) : psp_(psp) {}

    bool empty() const { return platform::far_read8({tail_count, psp_}) == 0; }
    // The character at `offset`, or CR at the end of the tail.
    uint8_t at(uint16_t offset) const
    {
        return offset < tail_end ? platform::far_read8({offset, psp_}) : carriage_return;
    }

private:
    uint16_t psp_ = 0;
};

// Where the next / at or after `from` stands, or 0 when the tail has no
// more (the tail's text starts at 81h, so 0 is never a place in it).
uint16_t next_slash(const TailReader& tail, uint16_t from)
{
    if (tail.empty()) {
        return 0;
    }
    for (uint16_t at = from; tail.at(at) != carriage_return; ++at) {
        if (tail.at(at) == '/') {
            return at;
        }
    }
    return 0;
}

// Whether a / followed by `letter` stands anywhere in the tail.
bool scan_option(const TailReader& tail, char letter)
{
    for (uint16_t at = next_slash(tail, tail_text); at != 0; at = next_slash(tail, at + 1)) {
        if (tail.at(at + 1) == letter) {
            return true;
        }
    }
    return false;
}

Mode scan_mode(const TailReader& tail)
{
    const uint16_t at = next_slash(tail, tail_text);
    if (at == 0) {
        return Mode::setup;
    }
    switch (tail.at(at + 1)) {
    case 'U':
        return Mode::upload;
    case 'D':
        return Mode::download;
    default:
        return Mode::setup;
    }
}

// Monochrome sets for /B and for the monochrome text buffer (a
// multitasker's own buffer leaves only /B to decide); every window spec
// names one of the two sets.
void choose_colour_sets(bool mono_requested)
{
    if (mono_requested || screen::screen_segment == 0xB000) {
        screen::palette_a = screen::mono_palette_a;
        screen::palette_b = screen::mono_palette_b;
    }
}

// The exit code of a transfer run; the lines for a missing host and an
// unknown speed are the only things that run says, so they go out here,
// beside the other text for standard output.
process::ExitCode transfer_exit(transfer::RunEnd end)
{
    switch (end) {
    case transfer::RunEnd::driver_started:
        return process::ExitCode::done;
    case transfer::RunEnd::no_host:
        print(no_host_text);
        return process::ExitCode::no_host;
    case transfer::RunEnd::unknown_speed:
        print_unknown_speed(transfer::serial_state.port.digit, transfer::serial_state.saved_divisor);
        return process::ExitCode::no_host;
    case transfer::RunEnd::nothing_started:
        break;
    }
    return process::ExitCode::nothing_started;
}

process::ExitCode main_routine()
{
    const Options options = read_options(process::psp_segment);
    if (options.help_requested) {
        print(usage_text);
        return process::ExitCode::done;
    }
    config::load_config();
    screen::init_video();
    choose_colour_sets(options.mono_requested);
    switch (options.mode) {
    case Mode::setup:
        if (protocols::run_setup(transfer::show_command_preview) == protocols::SetupEnd::not_saved) {
            return process::ExitCode::not_saved;
        }
        break;
    case Mode::upload:
        return transfer_exit(transfer::run_upload());
    case Mode::download:
        return transfer_exit(transfer::run_download());
    }
    return process::ExitCode::done;
}

}  // namespace

Options read_options(uint16_t psp)
{
    const TailReader tail(psp);
    return Options{scan_option(tail, 'B'), scan_option(tail, '?'), scan_mode(tail)};
}

void start()
{
    process::psp_segment = platform::entry_psp_segment();
    process::environment_segment = platform::far_read16({process::psp::environment, process::psp_segment});
    if (!platform::dos_resize(process::psp_segment, platform::program_paragraphs()).ok()) {
        platform::dos_terminate(static_cast<uint8_t>(process::ExitCode::no_memory));
        return;
    }
    // What the environment holds moves into the program's own block, which
    // frees DOS's block below the program for a driver's copy (DOSes give
    // room beyond the strings, 1 KiB in one, which a driver would lose).
    if (process::environment_segment != 0) {
        process::environment_segment = platform::move_environment(process::environment_segment);
    }
    // From here to the end no critical error or Ctrl-C draws DOS's prompt
    // over the screens or ends the program with its windows up.
    platform::install_own_handlers();
    const process::ExitCode exit_code = main_routine();
    platform::remove_own_handlers();
    platform::dos_terminate(static_cast<uint8_t>(exit_code));
}

}  // namespace app
