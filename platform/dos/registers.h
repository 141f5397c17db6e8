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

// Arguments as interrupts.S reads them, whatever register convention the
// rest of the program is compiled with: on the stack, or for dos_call the
// first three in EAX, EDX and ECX.
extern "C" {
typedef void __attribute__((regparm(0))) (*InterruptRoutine)(platform::dos::Registers* registers);
void dos_interrupt(platform::dos::Registers* registers) __attribute__((regparm(0)));
void video_interrupt(platform::dos::Registers* registers) __attribute__((regparm(0)));
void keyboard_interrupt(platform::dos::Registers* registers) __attribute__((regparm(0)));
uint32_t dos_call(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t bx, uint16_t segment) __attribute__((regparm(3)));
uint32_t exec_program(const char* program, const void* parameter_block) __attribute__((regparm(0)));
uint32_t call_far_entry(uint32_t entry) __attribute__((regparm(0)));
uint32_t call_on_stack(uint16_t (*routine)(), uint32_t stack_top) __attribute__((regparm(0)));
uint16_t move_environment_call(uint16_t segment) __attribute__((regparm(0)));
void install_own_handlers_call() __attribute__((regparm(0)));
bool remove_own_handlers_call() __attribute__((regparm(0)));
}
