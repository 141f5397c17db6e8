#include "launch/run_command.h"

#include "launch/resident.h"
#include "platform/platform.h"
#include "process/process.h"
#include "screen/dos_error.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "text/text.h"

namespace launch {

namespace {

using platform::FarPtr;
using process::psp::fcb1;
using process::psp::fcb2;
using process::psp::tail_count;
using process::psp::tail_end;
using screen::control::carriage_return;

bool is_delimiter(uint8_t c)
{
    if (c <= 0x20) {
        return true;
    }
    for (const char* d = "/;,=+<>|\"[]"; *d != 0; ++d) {
        if (c == static_cast<uint8_t>(*d)) {
            return true;
        }
    }
    return false;
}

struct Split {
    bool ok = false;
    uint16_t name_start = 0;
    uint16_t name_end = 0;  // the delimiter that ends the name: the tail starts here
    uint16_t line_end = 0;  // the carriage return
};

Split split(const CommandTail& line)
{
    Split s;
    if (line.count == 0) {
        return s;
    }
    uint16_t end = 0;
    while (end < sizeof(line.text) && line.text[end] != carriage_return) {
        ++end;
    }
    if (end == sizeof(line.text)) {
        return s;
    }
    uint16_t at = 0;
    while (at < end && is_delimiter(static_cast<uint8_t>(line.text[at]))) {
        ++at;
    }
    if (at == end) {
        return s;
    }
    s.name_start = at;
    while (at < end && !is_delimiter(static_cast<uint8_t>(line.text[at]))) {
        ++at;
    }
    s.name_end = at;
    s.line_end = end;
    s.ok = true;
    return s;
}

// The child's tail and FCBs, in the PSP's own places.
uint8_t* child_tail()
{
    return platform::psp_area(tail_count);
}

// An FCB slot of the PSP: drive 0, a blank name and extension, zeros to
// the next slot.
void blank_fcb(uint16_t at, uint16_t next)
{
    uint8_t* fcb = platform::psp_area(at);
    memset(fcb, 0, next - at);
    memset(fcb + 1, ' ', 11);
}

// Runs a line that split and whose tail fits; DOS's error, or 0 once the
// driver ran. A name longer than any DOS path gets DOS's answer to one
// without a load.
uint16_t run_split(CommandTail& line, const Split& s)
{
    ChildStart& c = child_start;
    if (s.line_end + 1 < static_cast<uint16_t>(sizeof line.text)) {
        line.text[s.line_end + 1] = 0;
    }
    const auto count = static_cast<uint8_t>(s.line_end - s.name_end);
    uint8_t* const child = child_tail();
    child[0] = count;
    memcpy(child + 1, line.text + s.name_end, count + 1u);  // with its CR
    if (count != 0) {
        const char* tail = reinterpret_cast<const char*>(child + 1);
        const platform::ParseResult first = platform::dos_parse_name(tail, 0x01, platform::psp_area(fcb1));
        if (tail[first.consumed] != carriage_return) {
            platform::dos_parse_name(tail + first.consumed, 0x01, platform::psp_area(fcb2));
        }
    }
    // Nothing of the screens may stay above the core while the driver runs.
    screen::close_windows_to(screen::WindowMark{});
    // A name too long to try keeps its end, for the error box to show.
    const uint16_t name_length = static_cast<uint16_t>(s.name_end - s.name_start);
    const uint16_t kept = name_length > program_name_most ? program_name_most : name_length;
    memcpy(c.program_name, line.text + s.name_end - kept, kept);
    c.program_name[kept] = 0;
    if (name_length > program_name_most) {
        return platform::dos_error::path_not_found;
    }
    // The driver's load and the driver meet the handlers the program was
    // started with, so that a driver on a missing disk still gets DOS's
    // prompt; the screens that may follow a failed load get ours again.
    const bool own_handlers = platform::remove_own_handlers();
    const uint16_t error = run_resident();
    if (own_handlers) {
        platform::install_own_handlers();
    }
    return error;
}

}  // namespace

uint16_t tail_length(const CommandTail& line)
{
    const Split s = split(line);
    return s.ok ? static_cast<uint16_t>(s.line_end - s.name_end) : 0;
}

bool fits_dos(const CommandTail& line)
{
    return line.count <= command_text_most && tail_length(line) <= child_tail_most;
}

bool run_command(CommandTail& line, const platform::CoreRoutine<void>& put_back)
{
    ChildStart& c = child_start;
    blank_fcb(fcb1, fcb2);
    blank_fcb(fcb2, tail_count);
    memset(child_tail(), 0, tail_end - tail_count);
    c.saved_dta = platform::dos_get_dta();
    c.put_back = &put_back;
    const uint16_t psp = platform::entry_psp_segment();
    c.block.environment_segment = 0;
    c.block.command_tail = FarPtr{tail_count, psp};
    c.block.fcb1 = FarPtr{fcb1, psp};
    c.block.fcb2 = FarPtr{fcb2, psp};

    bool started = false;
    const Split s = split(line);
    if (s.ok && s.line_end - s.name_end <= child_tail_most) {
        const uint16_t error = run_split(line, s);
        started = error == 0;
        if (!started) {
            // The name as DOS was given it last, with the extension tried.
            screen::show_dos_error(static_cast<uint8_t>(error & 0xFF), c.program_name);
        }
    }
    platform::dos_set_dta(c.saved_dta);
    return started;
}

}  // namespace launch
