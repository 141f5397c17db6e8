// Deliberately wrong builds for the core check (platform/dos/check_core.py):
// each one, chosen by the FAULT_* macro it is compiled with, has the
// resident core reach code above the core's end in one way, which the check
// must refuse. None of them is run.
#include "launch/run_command.h"
#include "platform/platform.h"

namespace {

// Code above the core, which a driver may overwrite.
[[gnu::noinline, maybe_unused]] void above_the_core()
{
    asm volatile("");
}

#if defined(FAULT_DIRECT_CALL)
// A call from the core's code.
[[gnu::section(".core.text"), gnu::noinline]] void calls_above()
{
    above_the_core();
}
#elif defined(FAULT_CORE_DATA)
// An address stored in the core's data, called through.
[[gnu::section(".core.data")]] void (*volatile hook_above)() = above_the_core;
#elif defined(FAULT_PASSED_ROUTINE)
launch::CommandTail line;
#elif defined(FAULT_FAR_JUMP)
// A far jump, as the critical-error filter's, through a target kept above
// the core.
extern "C" void jumps_through_above();
asm(".section .core.text.jumps_through_above,\"ax\",@progbits\n"
    "jumps_through_above:\n\t"
    "ljmpw *%cs:target_above\n\t"
    ".section .data.target_above,\"aw\",@progbits\n"
    "target_above: .word 0, 0\n");
#endif

}  // namespace

extern "C" void app_start()
{
#if defined(FAULT_DIRECT_CALL)
    calls_above();
#elif defined(FAULT_CORE_DATA)
    hook_above();
#elif defined(FAULT_PASSED_ROUTINE)
    static_cast<void>(launch::run_command(line, platform::core_routine<above_the_core>));
#elif defined(FAULT_FAR_JUMP)
    jumps_through_above();
#endif
    platform::dos_terminate(0);
}
