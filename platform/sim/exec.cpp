// The simulated PC's DOS exec (4B00h): the program is looked up on the
// sim's drives, and the test's child behaviour runs in place of the child
// with what DOS would have copied into the child's PSP. What DOS copies
// follows DOSBox: 128 bytes of tail, 16 bytes of each FCB, nothing for a
// null reference.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using platform::DosResult;
using platform::FarPtr;

constexpr size_t tail_area = 128;
constexpr size_t fcb_copied = 16;

struct Exec {
    std::function<uint8_t(const sim::ChildRun&)> child;
    std::vector<sim::ExecAttempt> attempts;
};

Exec& exec()
{
    static Exec instance;
    return instance;
}

std::string bytes_at(FarPtr p, size_t count)
{
    const uint8_t* at = sim::detail::resolve(p, count);
    return std::string(reinterpret_cast<const char*>(at), count);
}

std::string fcb_at(FarPtr p)
{
    return p.is_null() ? std::string(fcb_copied, '\0') : bytes_at(p, fcb_copied);
}

sim::ChildRun child_run(const char* program, const platform::ExecParameterBlock& block)
{
    sim::ChildRun run;
    run.program = program;
    if (block.command_tail.is_null()) {
        run.tail = std::string("\0\r", 2);
    } else {
        const size_t count = *sim::detail::resolve(block.command_tail, 1);
        run.tail = bytes_at(block.command_tail, std::min(count + 2, tail_area));
    }
    run.fcb1 = fcb_at(block.fcb1);
    run.fcb2 = fcb_at(block.fcb2);
    run.environment_segment = block.environment_segment;
    return run;
}

// DOS opens the program to load it: its errors are exec's.
uint16_t look_up(const char* program)
{
    const DosResult opened = platform::dos_open(program, 0);
    if (!opened.ok()) {
        return opened.error;
    }
    platform::dos_close(opened.value);
    return 0;
}

}  // namespace

namespace sim {

namespace detail {

void reset_exec()
{
    exec() = Exec{};
}

}  // namespace detail

void set_child(std::function<uint8_t(const ChildRun&)> child)
{
    exec().child = std::move(child);
}

const std::vector<ExecAttempt>& exec_attempts()
{
    return exec().attempts;
}

std::string command_tail_bytes(std::string_view text)
{
    if (text.size() > 126) {
        detail::fault("a command tail holds at most 126 characters");
    }
    return std::string(1, static_cast<char>(text.size())) + std::string(text) + "\r";
}

}  // namespace sim

namespace platform {

// The sim keeps the whole program while a child runs: no core, one stack.
uint16_t core_paragraphs()
{
    return 0;
}

uint16_t move_environment(uint16_t segment)
{
    return segment;
}

uint16_t call_on_core_stack(const CoreRoutine<uint16_t>& routine)
{
    return routine();
}

MemoryRange image_in_use()
{
    return MemoryRange{};
}

void core_write(uint16_t handle, const void* buffer, uint16_t count)
{
    dos_write(handle, buffer, count);
}

DosResult dos_exec(const char* program, const ExecParameterBlock& block)
{
    // As the DOS back end does before it calls DOS.
    interrupts_on();
    Exec& e = exec();
    const size_t attempt = e.attempts.size();
    const sim::ChildRun run = child_run(program, block);
    e.attempts.push_back(sim::ExecAttempt{program, 0, 0, run.tail});
    uint16_t error = sim::detail::enter_dos_call(0x4B);
    if (error == 0) {
        error = look_up(program);
    }
    e.attempts[attempt].error = error;
    if (error != 0) {
        return DosResult{0, error};
    }
    // A copy: the child may set another one.
    const std::function<uint8_t(const sim::ChildRun&)> child = e.child;
    const uint8_t code = child ? child(run) : 0;
    exec().attempts[attempt].exit_code = code;
    return DosResult{};
}

}  // namespace platform
