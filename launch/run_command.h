// Running one command line as a child program: the name and tail split as
// a command interpreter would for a plain program, the two default FCBs,
// ".COM" and ".EXE" tried for a name without a dot, the vectors a child
// must not take with it, and DOS's message when the program cannot run.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace launch {

// A command line as DOS keeps a command tail: the count of text
// characters, the text, a carriage return, zero bytes to the end.
struct CommandTail {
    uint8_t count = 0;
    char text[255] = {};
};
static_assert(sizeof(CommandTail) == 256);

constexpr uint16_t command_text_most = 253;  // leaves room for CR and a zero byte
constexpr uint8_t child_tail_most = 125;     // what a child's 128-byte tail buffer holds
// The longest program name run: with ".COM" and the NUL, a DOS path's 128
// bytes. A longer one gets DOS's "Path not found" without a load.
constexpr uint16_t program_name_most = 123;

// Whether the line can be run whole: the text fits CommandTail and the
// tail behind the program name fits a child's PSP.
[[nodiscard]] bool fits_dos(const CommandTail& line);
// The characters behind the program name that the child's tail would get;
// 0 for a line that names no program.
[[nodiscard]] uint16_t tail_length(const CommandTail& line);

// Runs the line; failures show only in the DOS error box. The disk
// transfer address, the vectors 22h to 24h and the stack are as before.
// Open windows are closed first. `put_back`, a routine of the core, undoes
// what a driver may change; where the driver ran (or the program's memory
// was damaged by a failed load) it is called and the program ends here.
// True when DOS started the program (whatever it then did).
[[nodiscard]] bool run_command(CommandTail& line, const platform::CoreRoutine<void>& put_back);

}  // namespace launch
