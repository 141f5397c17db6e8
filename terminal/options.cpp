/*
 * Turns the command line into Options, from which main.cpp sets up the simulated PC. Arguments the
 * front end knows are checked and taken out; the others are joined into the command tail the
 * simulated program reads. A host's settings go from text to a UART divisor and line control byte,
 * and after a dry run the port's values go back into the same notation. A refusal returns false
 * with its message in `error`, where quoted() makes text from the command line printable.
 */
#include "terminal/options.h"

#include <stdio.h>
#include <stdlib.h>

namespace terminal {

namespace {

constexpr uint32_t uart_clock = 115200;  // the divisor's base rate
// Counts the blank put before each argument too: /U and /B make " /U /B", 6 characters.
constexpr size_t tail_most = 126;

// The two tables go by the same index: a parity's letter and its bits in the line control byte, so
// E, third here, is 0x18. The size check leaves out the string's closing zero.
constexpr char parities[] = "NOEMS";
constexpr uint8_t parity_bits[] = {0x00, 0x08, 0x18, 0x28, 0x38};
static_assert(sizeof parities - 1 == sizeof parity_bits);

bool parse_number(std::string_view text, uint32_t& value)
{
    // Six digits are enough for 115200 and keep the sum at 999999 or less, so it cannot overflow.
    // Signs and blanks fail below as non-digits.
    if (text.empty() || text.size() > 6) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

// ASCII only, whatever locale main() has set.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// Kept by hand in step with parse_command_line and with main()'s exit codes. BRINDEXT_VERSION has
// to be a string literal, since it is joined to its neighbours at compile time.
const char usage_text[] =
    "usage: brindext [--folder DIR] [--host COMn:BAUD,DPS] [OPTIONS]\n"
    "\n"
    "Runs BRINDEXT " BRINDEXT_VERSION
    " on a simulated PC in this terminal.\n"
    "  --folder DIR   drive C: and the current directory (default: here); BRINDEXT.DAT\n"
    "                 is found, read and saved there. A folder that is not there\n"
    "                 is refused, never made\n"
    "  --host COMn:BAUD,DPS\n"
    "                 a resident host on COM1 or COM2 with these settings, e.g.\n"
    "                 COM2:2400,7E1; /U and /D then run as a dry run: no driver is\n"
    "                 started, and the program and command tail it would get are\n"
    "                 printed when BRINDEXT ends\n"
    "  -h, --help     this text\n"
    "  --version      the version, BRINDEXT's as well\n"
    "  OPTIONS        BRINDEXT's own: /B monochrome, /U upload, /D download, /? its\n"
    "                 usage (what it prints on DOS's standard output comes here)\n"
    "\n"
    "Ctrl-C, SIGTERM or SIGHUP end the program at once without saving; Ctrl-Z\n"
    "suspends it, and fg brings its screen back.\n"
    "NO_COLOR, or a terminal without colours, gives the monochrome display. TERM\n"
    "unset or unknown to terminfo is taken for an ANSI terminal of 8 colours; one\n"
    "that cannot place the cursor (TERM=dumb) is refused.\n"
    "The exit code is BRINDEXT's; 2 also when brindext refuses its options, the\n"
    "folder or the terminal, 70 when the simulated PC stops, 128+N after signal N.\n"
    "For tests: --sim-fault HH makes the first call of DOS function HH a fault.\n";

const char version_text[] = "brindext " BRINDEXT_VERSION "\n";

// Fills `host` only after every check has passed, so a refusal leaves it as it was.
bool parse_host(std::string_view text, HostSettings& host, std::string& error)
{
    // Set before any check, so that the plain `return false` exits below already have their
    // message; success clears it.
    error = "--host takes COMn:BAUD,DPS with n 1 or 2, e.g. COM2:2400,7E1; not " + quoted(text);
    const size_t colon = text.find(':');
    const size_t comma = text.find(',');
    // The colon test comes first: a colon at index 4 means text[0] to text[3] exist. A missing
    // colon is npos and fails here as well.
    if (colon != 4 || comma == std::string_view::npos || comma < colon || upper(text[0]) != 'C' ||
        upper(text[1]) != 'O' || upper(text[2]) != 'M' || (text[3] != '1' && text[3] != '2')) {
        return false;
    }
    uint32_t baud = 0;
    if (!parse_number(text.substr(colon + 1, comma - colon - 1), baud)) {
        return false;
    }
    // The lower bound keeps zero from the remainder and the divisor within 16 bits: 1 baud would
    // need 115200, while 2 baud needs 57600.
    if (baud < 2 || baud > uart_clock || uart_clock % baud != 0) {
        error = "--host: " + std::to_string(baud) + " baud is no rate of the UART (115200 divided by a whole number)";
        return false;
    }
    const std::string_view dps = text.substr(comma + 1);
    // Has to come before dps[0] to dps[2] are read.
    if (dps.size() != 3) {
        return false;
    }
    const char parity = upper(dps[1]);
    const char* found = nullptr;
    for (const char* p = parities; *p != 0; ++p) {
        if (*p == parity) {
            found = p;
        }
    }
    if (dps[0] < '5' || dps[0] > '8' || found == nullptr || (dps[2] != '1' && dps[2] != '2')) {
        error = "--host: the settings are data bits 5-8, parity N, O, E, M or S, stop bits 1 or 2, as in 7E1; not " +
                quoted(dps);
        return false;
    }
    host.port_digit = text[3];
    host.baud = baud;
    host.divisor = static_cast<uint16_t>(uart_clock / baud);
    // 7E1 gives 2 | 0x18 | 0 = 0x1A; 8N2 gives 3 | 0 | 0x04 = 0x07.
    host.line_control =
        static_cast<uint8_t>((dps[0] - '5') | parity_bits[found - parities] | (dps[2] == '2' ? 0x04 : 0));
    error.clear();
    return true;
}

// The reverse of parse_host, fed from the simulated port's registers, so it has to cope with
// values parse_host would refuse.
std::string host_text(char port_digit, uint16_t divisor, uint8_t line_control)
{
    // Stays '?' for the bit patterns not in the table: 10h, 20h and 30h.
    char parity = '?';
    for (size_t i = 0; i < sizeof parity_bits; ++i) {
        if ((line_control & 0x38) == parity_bits[i]) {
            parity = parities[i];
        }
    }
    char text[48] = {};
    // A zero divisor has no rate, and dividing by it must be avoided.
    if (divisor == 0) {
        snprintf(text, sizeof text, "COM%c:?,%d%c%d", port_digit, (line_control & 3) + 5, parity,
                 (line_control & 4) != 0 ? 2 : 1);
    } else {
        // Whole-number division: 48 gives 2400, but 7 gives 16457, the fraction cut off.
        snprintf(text, sizeof text, "COM%c:%u,%d%c%d", port_digit, uart_clock / divisor, (line_control & 3) + 5, parity,
                 (line_control & 4) != 0 ? 2 : 1);
    }
    return text;
}

// Reads every argument even after --help or --version, so a later bad one is still refused. When
// an option is repeated the last value stands. On failure `options` may be partly filled.
bool parse_command_line(int argc, const char* const* argv, Options& options, std::string& error)
{
    bool own_options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        // Only the first -- is swallowed; whatever follows, a second -- or --help included, goes
        // to the tail.
        if (own_options && arg == "--") {
            own_options = false;
        } else if (own_options && (arg == "--help" || arg == "-h")) {
            options.help = true;
        } else if (own_options && arg == "--version") {
            options.version = true;
        } else if (own_options && arg == "--folder") {
            if (!has_value || *argv[i + 1] == 0) {
                error = "--folder needs a directory";
                return false;
            }
            options.folder = argv[++i];
        } else if (own_options && arg == "--host") {
            if (!has_value || *argv[i + 1] == 0) {
                error = "--host needs COMn:BAUD,DPS, e.g. COM2:2400,7E1";
                return false;
            }
            if (!parse_host(argv[++i], options.host, error)) {
                return false;
            }
            options.have_host = true;
        } else if (own_options && arg == "--sim-fault") {
            char* end = nullptr;
            const long function = has_value ? strtol(argv[i + 1], &end, 16) : -1;
            // `end` is still null when there is no value, so has_value has to be tested before
            // *end. Numbers too big for strtol come back as the largest long and fail the range
            // test; 3C gives 60.
            if (!has_value || *argv[i + 1] == 0 || *end != 0 || function < 0 || function > 0xFF) {
                error = "--sim-fault needs a DOS function number in hex, e.g. 3C";
                return false;
            }
            options.fault_function = static_cast<int>(function);
            ++i;
        } else if (own_options && arg.substr(0, 2) == "--") {
            error = "unknown option " + quoted(arg) + " (see --help)";
            return false;
        } else {
            // COMMAND.COM keeps the blank before the first option.
            options.tail += ' ';
            options.tail += arg;
        }
    }
    if (options.tail.size() > tail_most) {
        error = "the program's options are longer than DOS's 126-character command tail";
        return false;
    }
    return true;
}

// `most` limits the bytes taken from `value`; the quotes, escapes and length note come on top.
std::string quoted(std::string_view value, size_t most)
{
    std::string out = "\"";
    size_t shown = value.size() > most ? most : value.size();
    // Looks at the first byte left out: if it continues a character, the cut moves back to that
    // character's start. Cutting C3 A9 after one byte thus keeps none of it.
    while (shown < value.size() && shown > 0 && (static_cast<uint8_t>(value[shown]) & 0xC0) == 0x80) {
        --shown;  // not inside a UTF-8 character
    }
    for (size_t i = 0; i < shown; ++i) {
        // Unsigned, or bytes from 80h up could compare as negative and UTF-8 text would come out
        // as escapes.
        const auto b = static_cast<uint8_t>(value[i]);
        if (b < 0x20 || b == 0x7F) {
            char hex[8] = {};
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += value[i];
        }
    }
    out += shown < value.size() ? "...\" (" + std::to_string(value.size()) + " characters)" : "\"";
    return out;
}

}  // namespace terminal
