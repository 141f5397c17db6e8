// Running one command line as a child program: the name and tail split as
// a command interpreter would for a plain program, the two default FCBs,
// ".COM" and ".EXE" tried for a name without a dot, the vectors a child
// must not take with it, and DOS's message when the program cannot run.
#pragma once

#include <stdint.h>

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

// Whether the line can be run whole: the text fits CommandTail and the
// tail behind the program name fits a child's PSP.
bool fits_dos(const CommandTail& line);

// Runs the line; failures show only in the DOS error box. The disk
// transfer address, the vectors 22h to 24h and the stack are as before.
// True when DOS started the program (whatever it then did).
bool run_command(CommandTail& line);

}  // namespace launch
