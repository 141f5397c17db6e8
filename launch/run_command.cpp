#include "launch/run_command.h"

#include "platform/platform.h"
#include "platform/text.h"
#include "process/process.h"
#include "screen/dos_error.h"
#include "screen/text_block.h"

namespace launch {

namespace {

using platform::DosResult;
using platform::FarPtr;
using screen::control::carriage_return;

constexpr uint16_t fcb_size = 37;
constexpr uint16_t name_most = command_text_most;

// The program's name, with room for ".COM" or ".EXE" and the NUL.
char program_name[name_most + 5];
// The child's tail: count, text, CR, NUL.
uint8_t tail_buffer[128];
uint8_t fcb1[fcb_size];
uint8_t fcb2[fcb_size];
platform::ExecParameterBlock parameter_block;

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

void blank_fcb(uint8_t* fcb)
{
    memset(fcb, 0, fcb_size);
    memset(fcb + 1, ' ', 11);
}

bool has_dot(const char* name)
{
    for (; *name != 0; ++name) {
        if (*name == '.') {
            return true;
        }
    }
    return false;
}

// Loads and runs the name with DOS's three vectors of a running program
// replaced for the duration: the critical-error filter, the Ctrl-Break
// handler this program started with, and the way back.
DosResult execute()
{
    const FarPtr psp{0, app::psp_segment};
    platform::interrupts_off();
    const FarPtr saved_24 = platform::dos_get_vector(0x24);
    const FarPtr saved_23 = platform::dos_get_vector(0x23);
    const FarPtr saved_22 = platform::dos_get_vector(0x22);
    const FarPtr started_break = platform::far_read_pointer(psp.plus(0x0E));
    const FarPtr started_critical = platform::far_read_pointer(psp.plus(0x12));
    platform::dos_set_vector(0x24, platform::critical_error_filter(saved_24, started_critical));
    platform::dos_set_vector(0x23, started_break);
    platform::dos_set_vector(0x22, platform::exec_return_point());
    const DosResult result = platform::dos_exec(program_name, parameter_block);
    platform::dos_set_vector(0x22, saved_22);
    platform::dos_set_vector(0x23, saved_23);
    platform::dos_set_vector(0x24, saved_24);
    return result;
}

// The name as given, then, for a name without a dot, with .COM and .EXE.
uint16_t execute_with_retries()
{
    DosResult result = execute();
    if (result.ok()) {
        return 0;
    }
    if (result.error != platform::dos_error::file_not_found) {
        return result.error;
    }
    if (has_dot(program_name)) {
        return platform::dos_error::file_not_found;
    }
    const uint16_t length = text::length(program_name);
    memcpy(program_name + length, ".COM", 5);
    result = execute();
    if (result.ok()) {
        return 0;
    }
    if (result.error != platform::dos_error::file_not_found) {
        return result.error;
    }
    memcpy(program_name + length, ".EXE", 5);
    result = execute();
    return result.ok() ? 0 : result.error;
}

}  // namespace

bool fits_dos(const CommandTail& line)
{
    if (line.count > command_text_most) {
        return false;
    }
    const Split s = split(line);
    return !s.ok || s.line_end - s.name_end <= child_tail_most;
}

bool run_command(CommandTail& line)
{
    bool started = false;
    blank_fcb(fcb1);
    blank_fcb(fcb2);
    memset(tail_buffer, 0, sizeof tail_buffer);
    const FarPtr saved_dta = platform::dos_get_dta();
    parameter_block.environment_segment = 0;
    parameter_block.command_tail = platform::far_of(tail_buffer);
    parameter_block.fcb1 = platform::far_of(fcb1);
    parameter_block.fcb2 = platform::far_of(fcb2);

    const Split s = split(line);
    if (s.ok && s.line_end - s.name_end <= child_tail_most) {
        if (s.line_end + 1 < static_cast<uint16_t>(sizeof line.text)) {
            line.text[s.line_end + 1] = 0;
        }
        const uint16_t name_length = static_cast<uint16_t>(s.name_end - s.name_start);
        memcpy(program_name, line.text + s.name_start, name_length);
        program_name[name_length] = 0;
        const auto tail_count = static_cast<uint8_t>(s.line_end - s.name_end);
        tail_buffer[0] = tail_count;
        memcpy(tail_buffer + 1, line.text + s.name_end, tail_count + 1u);  // with its CR
        if (tail_count != 0) {
            const char* tail = reinterpret_cast<const char*>(tail_buffer + 1);
            const platform::ParseResult first = platform::dos_parse_name(tail, 0x01, fcb1);
            if (tail[first.consumed] != carriage_return) {
                platform::dos_parse_name(tail + first.consumed, 0x01, fcb2);
            }
        }
        const uint16_t error = execute_with_retries();
        started = error == 0;
        if (!started) {
            screen::show_dos_error(static_cast<uint8_t>(error & 0xFF));
        }
    }
    platform::dos_set_dta(saved_dta);
    return started;
}

}  // namespace launch
