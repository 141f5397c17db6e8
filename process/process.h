// The DOS process as start-up found it: recorded once, read by the parts
// that reach into the PSP or the environment block; the exit codes it may
// end with.
#pragma once

#include <stdint.h>

namespace process {

// Where DOS keeps what it hands a program in its PSP.
namespace psp {
constexpr uint16_t break_vector = 0x0E;     // the Ctrl-Break address in force at start
constexpr uint16_t critical_vector = 0x12;  // the critical-error handler in force at start
constexpr uint16_t environment = 0x2C;      // the environment block's segment
constexpr uint16_t fcb1 = 0x5C;             // the two default FCBs, filled from the tail
constexpr uint16_t fcb2 = 0x6C;
constexpr uint16_t tail_count = 0x80;  // the command tail's length
constexpr uint16_t tail_text = 0x81;   // its text, ended by a CR
constexpr uint16_t tail_end = 0x100;   // a tail without its CR stops here
}  // namespace psp

// The subsystem's state in one record, as DOS loads it; the simulated
// PC's reset assigns a fresh one.
constexpr uint16_t path_buffer_size = 80;
struct State {
    uint16_t psp_segment = 0;
    uint16_t environment_segment = 0;
    // The path that find_on_path tried last: after a success, the found path.
    char path_buffer[path_buffer_size] = {};
};
extern State state;
inline constexpr uint16_t& psp_segment = state.psp_segment;
inline constexpr uint16_t& environment_segment = state.environment_segment;

// The program's exit codes, for IF ERRORLEVEL in batch files.
enum class ExitCode : uint8_t {
    done = 0,             // setup mode ended, a driver was started, or /?
    no_host = 1,          // /U or /D without the communications program, or at an unknown speed
    nothing_started = 2,  // transfer mode ended without starting a driver
    no_memory = 3,        // the block DOS gave is too small, or will not shrink
    old_processor = 4,    // before a 386; platform/dos/start.S ends with it
    not_saved = 5,        // setup mode ended without saving the table
};

}  // namespace process
