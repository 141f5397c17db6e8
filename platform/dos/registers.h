// The register set that the real back end hands to a software interrupt.
#pragma once

#include <stdint.h>

namespace platform::dos {

struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t si = 0;
    uint16_t di = 0;
    uint16_t ds = 0;
    uint16_t es = 0;
    uint16_t flags = 0;

    bool carry() const { return (flags & 0x0001) != 0; }
    bool zero() const { return (flags & 0x0040) != 0; }
};

}  // namespace platform::dos

// Plain cdecl, which interrupts.S expects: the build never sets -mregparm.
extern "C" {
void dos_interrupt(platform::dos::Registers* registers);
void video_interrupt(platform::dos::Registers* registers);
void keyboard_interrupt(platform::dos::Registers* registers);
uint32_t exec_program(const char* program, const void* parameter_block);
uint32_t call_far_entry(uint32_t entry);
}
