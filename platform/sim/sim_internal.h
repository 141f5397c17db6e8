// Shared between the parts of the simulated PC; not for tests or program code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/platform.h"

namespace sim::detail {

// Host address of `count` bytes at `p`. Stops the test run when they leave
// the simulated memory or a mapped program object.
uint8_t* resolve(platform::FarPtr p, size_t count);

// The opening of every simulated DOS call: counts the call of `function`
// and gives the error that it fails with, or 0: a critical error raised
// for it, else the error that fail_call() asked for.
uint16_t enter_dos_call(uint8_t function);

// Stops the test run with a message: the program did something that a real
// PC would not survive (or that the sim does not model).
[[noreturn]] void fault(const char* what);

// Called by sim::reset(), after memory is cleared. The video comes back as
// set_display(Display::vga) leaves it; the keyboard with no keys, no script
// and no far-call entries; the serial ports and the interrupt mask at their
// power-on values, with interrupts on and no writes recorded; exec with no
// child behaviour and no attempts recorded.
void reset_files();
void reset_video();
void reset_keyboard();
void reset_uart();
void reset_exec();
void reset_critical();

// What a critical error or a Ctrl-C due at this call of `function` does:
// the extended error the call then fails with, or 0 (critical.cpp).
uint16_t critical_events_at(uint8_t function);

}  // namespace sim::detail
