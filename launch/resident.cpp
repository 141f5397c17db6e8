#include "launch/resident.h"

#include "process/process.h"

namespace launch {

[[gnu::section(".bss.core")]] ChildStart child_start;

namespace {

using platform::DosResult;
using platform::FarPtr;

constexpr uint16_t error_output = 2;  // the line must reach the screen, redirected or not

[[gnu::section(".core.rodata")]] constexpr char com_extension[] = ".COM";
// The line when the screens cannot come back: the code goes in its three
// digits.
[[gnu::section(".core.data")]] char not_started[] = "Cannot run the driver: DOS error 000\r\n";
constexpr uint16_t not_started_digits = sizeof not_started - 6;
[[gnu::section(".core.rodata")]] constexpr char exe_extension[] = ".EXE";
static_assert(sizeof exe_extension == sizeof com_extension, "put_extension copies either with one length");
[[gnu::section(".core.rodata")]] constexpr uint8_t swapped_vectors[vector_count] = {0x24, 0x23, 0x22};

[[gnu::section(".core.text")]] uint16_t name_end(const char* name, bool& has_dot)
{
    uint16_t at = 0;
    has_dot = false;
    for (; name[at] != 0; ++at) {
        has_dot = has_dot || name[at] == '.';
    }
    return at;
}

[[gnu::section(".core.text")]] void put_extension(uint16_t at, const char* extension)
{
    for (uint16_t i = 0; i < sizeof com_extension; ++i) {
        child_start.program_name[at + i] = extension[i];
    }
}

[[gnu::section(".core.text")]] void set_vector(uint8_t i, const FarPtr* values)
{
    platform::dos_set_vector(swapped_vectors[i], values[i]);
}

// Loads and runs the name with the run vectors in place, set in the order
// 24h, 23h, 22h and put back in the order 22h, 23h, 24h.
[[gnu::section(".core.text")]] DosResult execute()
{
    platform::interrupts_off();
    for (uint8_t i = 0; i < vector_count; ++i) {
        set_vector(i, child_start.run_vectors);
    }
    const DosResult result = platform::dos_exec(child_start.program_name, child_start.block);
    for (uint8_t i = vector_count; i-- > 0;) {
        set_vector(i, child_start.saved_vectors);
    }
    return result;
}

// Saves the vectors, with interrupts held off, and chooses what they hold
// while the driver runs. Interrupts come back on for the core's sums.
void prepare_vectors()
{
    ChildStart& c = child_start;
    const FarPtr psp{0, platform::entry_psp_segment()};
    platform::interrupts_off();
    for (uint8_t i = 0; i < vector_count; ++i) {
        c.saved_vectors[i] = platform::dos_get_vector(swapped_vectors[i]);
    }
    platform::interrupts_on();
    const FarPtr started_break = platform::far_read_pointer(psp.plus(process::psp::break_vector));
    const FarPtr started_critical = platform::far_read_pointer(psp.plus(process::psp::critical_vector));
    c.run_vectors[0] = platform::critical_error_filter(c.saved_vectors[0], started_critical);
    c.run_vectors[1] = started_break;
    c.run_vectors[2] = platform::exec_return_point();
}

// The name as given, then, for a name without a dot, with .COM and .EXE.
[[gnu::section(".core.text")]] uint16_t execute_with_retries()
{
    DosResult result = execute();
    bool has_dot = false;
    const uint16_t length = name_end(child_start.program_name, has_dot);
    if (result.error != platform::dos_error::file_not_found || has_dot) {
        return result.error;
    }
    put_extension(length, com_extension);
    result = execute();
    if (result.error != platform::dos_error::file_not_found) {
        return result.error;
    }
    put_extension(length, exe_extension);
    return execute().error;
}

[[gnu::section(".core.text")]] void end_program(process::ExitCode exit_code)
{
    platform::dos_set_dta(child_start.saved_dta);
    child_start.put_back();
    platform::dos_terminate(static_cast<uint8_t>(exit_code));
}

[[gnu::section(".core.text")]] void say_not_started(uint16_t error)
{
    uint16_t code = error & 0xFF;
    for (uint16_t at = not_started_digits + 3; at-- > not_started_digits; code /= 10) {
        not_started[at] = static_cast<char>('0' + code % 10);
    }
    platform::core_write(error_output, not_started, sizeof not_started - 1);
}

// On the core's stack: the main stack's frames are still, so they are
// summed with the rest of the program.
[[gnu::section(".core.text")]] uint16_t run_in_core()
{
    const platform::MemoryRange image = platform::image_in_use();
    const uint16_t before = checksum(image.start, image.size);
    const uint16_t psp = platform::entry_psp_segment();
    const bool shrunk = platform::dos_resize(psp, platform::core_paragraphs()).ok();
    const uint16_t error = execute_with_retries();
    const bool back = error != 0 && (!shrunk || platform::dos_resize(psp, platform::program_paragraphs()).ok());
    const uint16_t after = back ? checksum(image.start, image.size) : 0;
    switch (after_run(error == 0, back, before, after)) {
    case AfterRun::ended:
        end_program(process::ExitCode::done);
        break;
    case AfterRun::nothing_started:
        say_not_started(error);
        end_program(process::ExitCode::nothing_started);
        break;
    case AfterRun::image_back:
        break;
    }
    return error;
}

}  // namespace

[[gnu::section(".core.text")]] AfterRun after_run(bool started, bool memory_back, uint16_t checksum_before,
                                                  uint16_t checksum_after)
{
    if (started) {
        return AfterRun::ended;
    }
    return memory_back && checksum_before == checksum_after ? AfterRun::image_back : AfterRun::nothing_started;
}

[[gnu::section(".core.text")]] [[gnu::noinline]] uint16_t checksum(FarPtr start, uint16_t size)
{
    uint16_t sum = 0;
    for (uint16_t i = 0; i < size; ++i) {
        sum = static_cast<uint16_t>((sum << 1 | sum >> 15) + platform::far_read8(start.plus(i)));
    }
    return sum;
}

uint16_t run_resident()
{
    prepare_vectors();
    if (platform::core_paragraphs() == 0) {
        return execute_with_retries();
    }
    return platform::call_on_core_stack(run_in_core);
}

}  // namespace launch
