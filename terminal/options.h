// brindext's command line: its own options, and the program's, which reach
// the simulated command tail as typed.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>

namespace terminal {

// The serial port of the resident host that --host places.
struct HostSettings {
    char port_digit = '1';
    uint32_t baud = 0;
    uint16_t divisor = 0;  // of the 1.8432 MHz UART clock
    uint8_t line_control = 0;
};

struct Options {
    std::string folder = ".";
    bool have_host = false;
    HostSettings host;
    std::string tail;  // as the PSP holds it: " /U" for `brindext /U`
    bool help = false;
    bool version = false;
    int fault_function = -1;  // --sim-fault: the DOS function that faults
};

// COMn:BAUD,DPS as in COM2:2400,7E1; false with a one-line reason.
bool parse_host(std::string_view text, HostSettings& host, std::string& error);
// The settings as parse_host() takes them, from a port's divisor and line
// control byte.
std::string host_text(char port_digit, uint16_t divisor, uint8_t line_control);

bool parse_command_line(int argc, const char* const* argv, Options& options, std::string& error);

// A value as a message quotes it: control characters as \xHH, and one
// longer than `most` cut, with its length told, so that a pasted page
// neither fills the screen nor sends escapes to the terminal.
std::string quoted(std::string_view value, size_t most = 60);

extern const char usage_text[];
extern const char version_text[];

}  // namespace terminal
