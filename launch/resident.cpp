#include "launch/resident.h"

#include "process/process.h"
#include "text/text.h"

namespace launch {

[[gnu::section(".bss.core")]] ChildStart child_start;

namespace {

using platform::DosResult;
using platform::FarPtr;

constexpr uint16_t error_output = 2;  // the line must reach the screen, redirected or not

constexpr char com_extension[] = ".COM";
constexpr char exe_extension[] = ".EXE";
static_assert(sizeof exe_extension == sizeof com_extension, "put_extension copies either with one length");
// The line when the screens cannot come back: the code goes in its three
// digits.
[[gnu::section(".core.data")]] char not_started[] = "Cannot run the driver: DOS error 000\r\n";
constexpr uint16_t not_started_digits = sizeof not_started - 6;
// The vectors in the order they are set, then in the order they are put
// back (that of saved_vectors).
[[gnu::section(".core.rodata")]] constexpr uint8_t swapped_vectors[2 * vector_count] = {0x24, 0x23, 0x22,
                                                                                        0x22, 0x23, 0x24};
constexpr const uint8_t* put_back_order = swapped_vectors + vector_count;

uint16_t name_end(const char* name, bool& has_dot)
{
    uint16_t at = 0;
    has_dot = false;
    for (; name[at] != 0; ++at) {
        has_dot = has_dot || name[at] == '.';
    }
    return at;
}

void put_extension(uint16_t at, const char* extension)
{
    memcpy(child_start.program_name + at, extension, sizeof com_extension);
}

[[gnu::section(".core.text")]] void set_vectors(const uint8_t* vectors, const FarPtr* values)
{
    for (uint8_t i = 0; i < vector_count; ++i) {
        platform::dos_set_vector(vectors[i], values[i]);
    }
}

// Loads and runs the name with the run vectors in place, set in the order
// 24h, 23h, 22h and put back in the order 22h, 23h, 24h; DOS's error, or 0.
[[gnu::section(".core.text")]] uint16_t execute()
{
    platform::interrupts_off();
    set_vectors(swapped_vectors, child_start.run_vectors);
    const DosResult result = platform::dos_exec(child_start.program_name, child_start.block);
    set_vectors(put_back_order, child_start.saved_vectors);
    return result.error;
}

// Saves the vectors, with interrupts held off, and chooses what they hold
// while the driver runs. Interrupts come back on for the core's sums.
void prepare_vectors()
{
    ChildStart& c = child_start;
    const FarPtr psp{0, platform::entry_psp_segment()};
    platform::interrupts_off();
    for (uint8_t i = vector_count; i-- > 0;) {
        c.saved_vectors[i] = platform::dos_get_vector(put_back_order[i]);
    }
    platform::interrupts_on();
    const FarPtr started_break = platform::far_read_pointer(psp.plus(process::psp::break_vector));
    const FarPtr started_critical = platform::far_read_pointer(psp.plus(process::psp::critical_vector));
    c.run_vectors[0] = platform::critical_error_filter(c.saved_vectors[vector_count - 1], started_critical);
    c.run_vectors[1] = started_break;
    c.run_vectors[2] = platform::exec_return_point();
}

[[gnu::section(".core.text")]] void end_program(process::ExitCode exit_code)
{
    platform::dos_set_dta(child_start.saved_dta);
    (*child_start.put_back)();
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

// One try on the core's stack: the main stack's frames are still, so they
// are summed with the rest of the program.
[[gnu::section(".core.text")]] uint16_t run_in_core()
{
    const platform::MemoryRange image = platform::image_in_use();
    const uint16_t before = checksum(image.start, image.size);
    const uint16_t psp = platform::entry_psp_segment();
    const bool shrunk = platform::dos_resize(psp, platform::core_paragraphs()).ok();
    const uint16_t error = execute();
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

// One try of the name as it stands in child_start.
uint16_t run_once()
{
    if (platform::core_paragraphs() == 0) {
        return execute();
    }
    return platform::call_on_core_stack(platform::core_routine<run_in_core>);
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

// The name as given, then, for a name without a dot, with .COM and .EXE.
uint16_t run_resident()
{
    prepare_vectors();
    uint16_t error = run_once();
    bool has_dot = false;
    const uint16_t length = name_end(child_start.program_name, has_dot);
    if (error != platform::dos_error::file_not_found || has_dot) {
        return error;
    }
    put_extension(length, com_extension);
    error = run_once();
    if (error != platform::dos_error::file_not_found) {
        return error;
    }
    put_extension(length, exe_extension);
    return run_once();
}

}  // namespace launch
