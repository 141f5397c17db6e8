// The sim's stand-ins for the addresses in the program's code that DOS
// jumps to: the way back from a child and the INT 24h filter while a child
// runs, the program's own INT 24h and INT 23h handlers while its screens
// are up; and the critical errors and Ctrl-Cs that DOS hands to them.
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using platform::FarPtr;

// Somewhere in the program's code segment, as on DOS.
constexpr FarPtr return_point{0x0110, sim::program_code_segment};
constexpr FarPtr filter_entry{0x0120, sim::program_code_segment};
constexpr FarPtr own_critical_entry{0x0130, sim::program_code_segment};
constexpr FarPtr own_break_entry{0x0140, sim::program_code_segment};

constexpr uint8_t critical_error_vector = 0x24;
constexpr uint8_t break_vector = 0x23;
constexpr uint8_t last_driver_code = 0x0C;  // general failure
constexpr uint8_t first_extended_code = 0x13;

struct Pending {
    uint8_t function = 0;
    uint8_t code = 0;
    unsigned skip = 0;
    uint8_t allowed = 0;
};

// What install_own_handlers found; the vectors come back from the PSP.
struct OwnHandlers {
    bool installed = false;
    bool break_checking_before = false;
};

struct Critical {
    FarPtr own_call_target;
    FarPtr child_call_target;
    bool break_checking = false;
    OwnHandlers own;
    std::vector<Pending> critical_pending;
    std::vector<Pending> ctrl_c_pending;
    std::vector<sim::CriticalError> critical_errors;
    std::vector<sim::CtrlC> ctrl_c_checks;
};

Critical& critical()
{
    static Critical instance;
    return instance;
}

FarPtr vector_of(uint8_t vector)
{
    return platform::far_read_pointer(FarPtr{static_cast<uint16_t>(vector * 4), 0});
}

// The first of `pending` due at this call of `function`, taken out; the
// others of that function come one call nearer.
bool take_due(std::vector<Pending>& pending, uint8_t function, Pending& due)
{
    bool found = false;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->function != function) {
            ++it;
        } else if (!found && it->skip == 0) {
            due = *it;
            found = true;
            it = pending.erase(it);
        } else {
            if (it->skip > 0) {
                --it->skip;
            }
            ++it;
        }
    }
    return found;
}

// DOS's call of INT 24h: the handler reached and what it answered.
uint16_t raise(const Pending& due)
{
    Critical& c = critical();
    FarPtr handler = vector_of(critical_error_vector);
    if (handler == filter_entry) {
        handler = sim::critical_error_target(sim::program_code_segment);  // the load is the program's call
    }
    bool failed_by_program = false;
    if (handler == own_critical_entry) {
        if ((due.allowed & sim::fail_allowed) != 0) {
            failed_by_program = true;
        } else {
            // As the DOS build's: on to the handler the program started with.
            handler = platform::far_read_pointer(FarPtr{0x12, sim::psp_segment});
        }
    }
    c.critical_errors.push_back(sim::CriticalError{due.function, due.code, handler, failed_by_program});
    const uint8_t code = due.code > last_driver_code ? last_driver_code : due.code;
    return static_cast<uint16_t>(first_extended_code + code);
}

}  // namespace

namespace platform {

FarPtr exec_return_point()
{
    return return_point;
}

FarPtr critical_error_filter(FarPtr own_call, FarPtr child_call)
{
    critical().own_call_target = own_call;
    critical().child_call_target = child_call;
    return filter_entry;
}

void install_own_handlers()
{
    Critical& c = critical();
    if (c.own.installed) {
        return;
    }
    sim::detail::enter_dos_call(0x33);
    sim::detail::enter_dos_call(0x33);
    c.own = OwnHandlers{true, c.break_checking};
    c.break_checking = false;
    dos_set_vector(critical_error_vector, own_critical_entry);
    dos_set_vector(break_vector, own_break_entry);
}

bool remove_own_handlers()
{
    Critical& c = critical();
    if (!c.own.installed) {
        return false;
    }
    sim::detail::enter_dos_call(0x33);
    c.break_checking = c.own.break_checking_before;
    dos_set_vector(critical_error_vector, far_read_pointer(FarPtr{0x12, sim::psp_segment}));
    dos_set_vector(break_vector, far_read_pointer(FarPtr{0x0E, sim::psp_segment}));
    c.own = OwnHandlers{};
    return true;
}

}  // namespace platform

namespace sim {

FarPtr critical_error_target(uint16_t failing_code_segment)
{
    return failing_code_segment == program_code_segment ? critical().own_call_target : critical().child_call_target;
}

void raise_critical_error(uint8_t function, uint8_t code, unsigned skip, uint8_t allowed)
{
    critical().critical_pending.push_back(Pending{function, code, skip, allowed});
}

const std::vector<CriticalError>& critical_errors()
{
    return critical().critical_errors;
}

FarPtr own_critical_error_handler()
{
    return own_critical_entry;
}

FarPtr own_break_handler()
{
    return own_break_entry;
}

void set_break_checking(bool on)
{
    critical().break_checking = on;
}

bool break_checking()
{
    return critical().break_checking;
}

void press_ctrl_c_at_call(uint8_t function, unsigned skip)
{
    critical().ctrl_c_pending.push_back(Pending{function, 0, skip, 0});
}

const std::vector<CtrlC>& ctrl_c_checks()
{
    return critical().ctrl_c_checks;
}

namespace detail {

void reset_critical()
{
    critical() = Critical{};
}

uint16_t critical_events_at(uint8_t function)
{
    Critical& c = critical();
    Pending due;
    if (take_due(c.ctrl_c_pending, function, due)) {
        c.ctrl_c_checks.push_back(CtrlC{function, c.break_checking ? vector_of(break_vector) : FarPtr{}});
    }
    if (take_due(c.critical_pending, function, due)) {
        return raise(due);
    }
    return 0;
}

}  // namespace detail

}  // namespace sim
