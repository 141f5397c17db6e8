// The resident part of running a driver: what stays in memory while it
// runs. It gives the memory above the core to the driver, starts it, and
// after a failed load takes the memory back only when the program that
// lay there is whole; otherwise, and after a driver that ran, it ends the
// program itself.
#pragma once

#include <stdint.h>

#include "launch/run_command.h"
#include "platform/platform.h"

namespace launch {

// DOS's vectors of a running program, replaced while the driver is loaded
// and runs: 24h, 23h, 22h.
constexpr uint8_t vector_count = 3;

// What DOS needs to start the driver: all of it in the core or, for the
// tail and the two FCBs, in the program's own PSP at DOS's own places (80h,
// 5Ch, 6Ch; the program reads its own tail only at the start), since DOS
// builds the child's PSP from them after the child's image is loaded.
struct ChildStart {
    char program_name[program_name_most + 5];  // with ".COM" or ".EXE" and the NUL
    platform::ExecParameterBlock block;
    platform::FarPtr saved_dta;
    // The swapped vectors as they were, and as they are while the driver
    // runs: the critical-error filter, the Ctrl-Break handler this program
    // started with, and the way back. Saved in the order in which they are
    // put back: 22h, 23h, 24h.
    platform::FarPtr saved_vectors[vector_count];
    platform::FarPtr run_vectors[vector_count];
    const platform::CoreRoutine<void>* put_back;  // undoes what a driver may change
};
extern ChildStart child_start;

// How the program goes on after the last try to load the driver.
enum class AfterRun : uint8_t {
    ended,            // the driver ran: put back, end the program
    image_back,       // it did not, and the program is whole: show the error
    nothing_started,  // it did not, and the program's memory is not whole
};
[[nodiscard]] AfterRun after_run(bool started, bool memory_back, uint16_t checksum_before, uint16_t checksum_after);

// A sum over `size` bytes from `start` in which a changed byte, and two
// different bytes swapped, change the result.
[[nodiscard]] uint16_t checksum(platform::FarPtr start, uint16_t size);

// Runs child_start's program as run_command describes, ".COM" and ".EXE"
// tried for a name without a dot; DOS's error, or 0 once the driver ran.
// Fills the vectors of child_start first.
// With a core (DOS) each try happens on the core's stack with the block
// shrunk to the core; a driver that ran, or a failure that left the
// program's memory damaged, ends the program there.
[[nodiscard]] uint16_t run_resident();

}  // namespace launch
