// The sim's stand-ins for the two addresses in the program's code that DOS
// jumps to while a child runs, and the choice the INT 24h filter makes.
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

using platform::FarPtr;

// Somewhere in the program's code segment, as on DOS.
constexpr FarPtr return_point{0x0110, sim::program_code_segment};
constexpr FarPtr filter_entry{0x0120, sim::program_code_segment};

FarPtr own_call_target;
FarPtr child_call_target;

}  // namespace

namespace platform {

FarPtr exec_return_point()
{
    return return_point;
}

FarPtr critical_error_filter(FarPtr own_call, FarPtr child_call)
{
    own_call_target = own_call;
    child_call_target = child_call;
    return filter_entry;
}

}  // namespace platform

namespace sim {

FarPtr critical_error_target(uint16_t failing_code_segment)
{
    return failing_code_segment == program_code_segment ? own_call_target : child_call_target;
}

}  // namespace sim
