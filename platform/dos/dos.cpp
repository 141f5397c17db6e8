// The real back end: every service of platform.h as one DOS or BIOS call,
// or a few instructions for memory, ports and interrupts.
//
// gcc's 16-bit code assumes DS = ES = SS, so ES and DS change only inside
// the assembly routines, between a push and a pop; far memory goes through
// FS, which gcc never uses. Offsets are put in 32-bit registers with their
// high half 0, as .code16gcc addresses through them.
#include "platform/dos/registers.h"
#include "platform/platform.h"

// Set by the linker script: paragraphs from the PSP to the end of .bss, and
// to the end of the resident core; the end of .bss; the top of the core's
// stack.
extern "C" char __resident_paragraphs[];
extern "C" char __core_paragraphs[];
extern "C" char __bss_end[];
extern "C" char __core_stack_top[];
// In interrupts.S, in the core: the paragraphs of the environment's copy
// that move_environment_call made right above the core.
extern "C" uint16_t environment_copy_paragraphs;
// In interrupts.S, in the core: where the main stack stood when
// call_on_core_stack left it.
extern "C" uint16_t main_stack_pointer;
// In interrupts.S, inside the program's one segment.
extern "C" char exec_returned[];
extern "C" char critical_error_filter_entry[];
extern "C" platform::FarPtr critical_own_call;
extern "C" platform::FarPtr critical_child_call;
// In interrupts.S: the extended code that the program's own INT 24h
// handler leaves for the call that it failed.
extern "C" uint8_t critical_error_code;

namespace platform {

namespace {

using dos::Registers;

[[gnu::section(".core.text")]] uint16_t near_offset(const void* p)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

Registers registers_for(uint16_t ax)
{
    Registers r;
    r.ax = ax;
    r.ds = data_segment();
    r.es = r.ds;
    return r;
}

// A failed call's error is the critical error that the program's own
// handler failed it with, if any. The calls that touch a disk all come
// here, so a code left never belongs to a later call.
[[gnu::noinline]] DosResult checked(DosResult result)
{
    if (!result.ok() && critical_error_code != 0) {
        result.error = critical_error_code;
    }
    critical_error_code = 0;
    return result;
}

// Every call made with a whole register set may meet a critical error.
DosResult call_dos(Registers& r)
{
    dos_interrupt(&r);
    if (r.carry()) {
        return checked(DosResult{0, r.ax});
    }
    return DosResult{r.ax, 0};
}

// dos_call's and exec_program's result: the value in the low word, the
// error in the high word.
[[gnu::section(".core.text")]] DosResult result_of(uint32_t result)
{
    return DosResult{static_cast<uint16_t>(result & 0xFFFF), static_cast<uint16_t>(result >> 16)};
}

// A call that takes no more than AX, DX, CX and BX, with DS and ES at
// `segment`, and gives back AX, or BX after a failure: the largest size,
// for 48h and 4Ah. The core's calls use dos_call itself, which keeps the
// core small.
DosResult segment_call(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t bx, uint16_t segment)
{
    return result_of(dos_call(ax, dx, cx, bx, segment));
}

// The same with DS and ES at the program's own segment, as DOS and its
// hooks find them in every call of a program.
DosResult plain_call(uint16_t ax, uint16_t dx = 0, uint16_t cx = 0, uint16_t bx = 0)
{
    return segment_call(ax, dx, cx, bx, data_segment());
}

// The same with DX at `buffer`.
DosResult buffer_call(uint16_t ax, const void* buffer, uint16_t cx, uint16_t bx)
{
    return plain_call(ax, near_offset(buffer), cx, bx);
}

// buffer_call for a call that may meet a critical error.
DosResult checked_call(uint16_t ax, const void* buffer, uint16_t cx, uint16_t bx)
{
    return checked(buffer_call(ax, buffer, cx, bx));
}

}  // namespace

[[gnu::section(".core.text")]] uint16_t data_segment()
{
    uint16_t segment = 0;
    asm volatile("movw %%ds, %0" : "=r"(segment));
    return segment;
}

FarPtr far_of_bytes(const void* p, uint16_t)
{
    return FarPtr{near_offset(p), data_segment()};
}

[[gnu::section(".core.text")]] uint8_t far_read8(FarPtr p)
{
    uint8_t value = 0;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(value)
                 : "r"(p.segment), "r"(uint32_t{p.offset})
                 : "memory");
    return value;
}

uint16_t far_read16(FarPtr p)
{
    return static_cast<uint16_t>(far_read8(p) | far_read8(p.plus(1)) << 8);
}

void far_write8(FarPtr p, uint8_t value)
{
    asm volatile("movw %w0, %%fs\n\tmovb %b1, %%fs:(%k2)"
                 :
                 : "r"(p.segment), "q"(value), "r"(uint32_t{p.offset})
                 : "memory");
}

void far_write16(FarPtr p, uint16_t value)
{
    far_write8(p, static_cast<uint8_t>(value & 0xFF));
    far_write8(p.plus(1), static_cast<uint8_t>(value >> 8));
}

[[gnu::section(".core.text")]] void far_write_pointer(FarPtr at, FarPtr value)
{
    const uint32_t both = uint32_t{value.offset} | uint32_t{value.segment} << 16;
    asm volatile("movw %w0, %%fs\n\tmovl %1, %%fs:(%k2)"
                 :
                 : "r"(at.segment), "r"(both), "r"(uint32_t{at.offset})
                 : "memory");
}

void far_copy(FarPtr destination, FarPtr source, uint16_t count)
{
    uint32_t si = source.offset;
    uint32_t di = destination.offset;
    uint32_t cx = count;
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %w3, %%ds\n\t"
        "movw %w4, %%es\n\t"
        "cld\n\t"
        "rep movsb\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "+S"(si), "+D"(di), "+c"(cx)
        : "r"(source.segment), "r"(destination.segment)
        : "memory");
}

[[gnu::section(".core.text")]] uint16_t entry_psp_segment()
{
    return data_segment();  // a .COM runs in its PSP's segment
}

uint8_t* psp_area(uint16_t offset)
{
    return reinterpret_cast<uint8_t*>(uintptr_t{offset});
}

[[gnu::section(".core.text")]] uint16_t program_paragraphs()
{
    return near_offset(__resident_paragraphs);
}

[[gnu::section(".core.text")]] void dos_terminate(uint8_t exit_code)
{
    dos_call(static_cast<uint16_t>(0x4C00 | exit_code), 0, 0, 0, data_segment());
}

[[gnu::section(".core.text")]] DosResult dos_resize(uint16_t segment, uint16_t paragraphs)
{
    return result_of(dos_call(0x4A00, 0, 0, paragraphs, segment));
}

DosResult dos_allocate(uint16_t paragraphs)
{
    return plain_call(0x4800, 0, 0, paragraphs);
}

DosResult dos_free(uint16_t segment)
{
    return segment_call(0x4900, 0, 0, 0, segment);
}

DosResult dos_create(const char* path, uint16_t attributes)
{
    return checked_call(0x3C00, path, attributes, 0);
}

DosResult dos_create_new(const char* path, uint16_t attributes)
{
    return checked_call(0x5B00, path, attributes, 0);
}

DosResult dos_open(const char* path, uint8_t access_mode)
{
    return checked_call(static_cast<uint16_t>(0x3D00 | access_mode), path, 0, 0);
}

DosResult dos_close(uint16_t handle)
{
    return checked_call(0x3E00, nullptr, 0, handle);
}

DosResult dos_read(uint16_t handle, void* buffer, uint16_t count)
{
    return checked_call(0x3F00, buffer, count, handle);
}

DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count)
{
    return checked_call(0x4000, buffer, count, handle);
}

[[gnu::section(".core.text")]] void core_write(uint16_t handle, const void* buffer, uint16_t count)
{
    dos_call(0x4000, near_offset(buffer), count, handle, data_segment());
}

DosResult dos_delete(const char* path)
{
    return checked_call(0x4100, path, 0, 0);
}

DosResult dos_get_attributes(const char* path)
{
    Registers r = registers_for(0x4300);
    r.dx = near_offset(path);
    DosResult result = call_dos(r);
    if (result.ok()) {
        result.value = r.cx;
    }
    return result;
}

DosResult dos_set_attributes(const char* path, uint16_t attributes)
{
    return checked_call(0x4301, path, attributes, 0);
}

DosResult dos_rename(const char* from, const char* to)
{
    Registers r = registers_for(0x5600);
    r.dx = near_offset(from);
    r.di = near_offset(to);
    return call_dos(r);
}

// Neither call gives an answer, so neither needs the register sets of the
// others; a critical error that the commit meets is the commit's alone.
void dos_commit(uint16_t handle)
{
    asm volatile("movb $0x68, %%ah\n\tint $0x21" : : "b"(handle) : "ax", "cc", "memory");
    critical_error_code = 0;
}

void dos_flush_buffers()
{
    asm volatile("movb $0x0D, %%ah\n\tint $0x21" : : : "ax", "cc", "memory");
}

DosResult dos_create_unique(char* directory, uint16_t attributes)
{
    return checked_call(0x5A00, directory, attributes, 0);
}

FarPtr dos_get_dta()
{
    Registers r = registers_for(0x2F00);
    dos_interrupt(&r);
    return FarPtr{r.bx, r.es};
}

[[gnu::section(".core.text")]] void dos_set_dta(FarPtr area)
{
    dos_call(0x1A00, area.offset, 0, 0, area.segment);
}

DosResult dos_find_first(const char* pattern, uint16_t attributes)
{
    return checked_call(0x4E00, pattern, attributes, 0);
}

DosResult dos_find_next()
{
    return checked_call(0x4F00, nullptr, 0, 0);
}

uint8_t dos_current_drive()
{
    return static_cast<uint8_t>(plain_call(0x1900).value & 0xFF);
}

DosResult dos_current_directory(uint8_t drive, char* buffer)
{
    Registers r = registers_for(0x4700);
    r.dx = drive;
    r.si = near_offset(buffer);
    return call_dos(r);
}

ParseResult dos_parse_name(const char* text, uint8_t control, uint8_t* fcb)
{
    Registers r = registers_for(static_cast<uint16_t>(0x2900 | control));
    r.si = near_offset(text);
    r.di = near_offset(fcb);
    dos_interrupt(&r);
    return ParseResult{static_cast<uint8_t>(r.ax & 0xFF), static_cast<uint16_t>(r.si - near_offset(text))};
}

FarPtr dos_get_vector(uint8_t vector)
{
    Registers r = registers_for(static_cast<uint16_t>(0x3500 | vector));
    dos_interrupt(&r);
    return FarPtr{r.bx, r.es};
}

[[gnu::section(".core.text")]] void dos_set_vector(uint8_t vector, FarPtr handler)
{
    dos_call(static_cast<uint16_t>(0x2500 | vector), handler.offset, 0, 0, handler.segment);
}

[[gnu::section(".core.text")]] DosResult dos_exec(const char* program, const ExecParameterBlock& block)
{
    return result_of(exec_program(program, &block));
}

[[gnu::section(".core.text")]] FarPtr exec_return_point()
{
    return FarPtr{near_offset(exec_returned), data_segment()};
}

[[gnu::section(".core.text")]] FarPtr critical_error_filter(FarPtr own_call, FarPtr child_call)
{
    critical_own_call = own_call;
    critical_child_call = child_call;
    return FarPtr{near_offset(critical_error_filter_entry), data_segment()};
}

void install_own_handlers()
{
    install_own_handlers_call();
}

bool remove_own_handlers()
{
    return remove_own_handlers_call();
}

// The core's own routines.
[[gnu::section(".core.text")]] uint16_t core_paragraphs()
{
    return static_cast<uint16_t>(near_offset(__core_paragraphs) + environment_copy_paragraphs);
}

uint16_t move_environment(uint16_t segment)
{
    return move_environment_call(segment);
}

uint16_t call_on_core_stack(const CoreRoutine<uint16_t>& routine)
{
    return static_cast<uint16_t>(call_on_stack(routine.address(), near_offset(__core_stack_top)));
}

[[gnu::section(".core.text")]] MemoryRange image_in_use()
{
    const uint16_t from = main_stack_pointer;
    return MemoryRange{FarPtr{from, data_segment()}, static_cast<uint16_t>(near_offset(__bss_end) - from)};
}

namespace {

void call_bios(InterruptRoutine interrupt, BiosRegisters& registers)
{
    Registers r = registers_for(registers.ax);
    r.bx = registers.bx;
    r.cx = registers.cx;
    r.dx = registers.dx;
    r.es = registers.es;
    interrupt(&r);
    registers.ax = r.ax;
    registers.bx = r.bx;
    registers.cx = r.cx;
    registers.dx = r.dx;
    registers.es = r.es;
    registers.zero_flag = r.zero();
}

}  // namespace

void bios_video(BiosRegisters& registers)
{
    call_bios(video_interrupt, registers);
}

void bios_keyboard(BiosRegisters& registers)
{
    call_bios(keyboard_interrupt, registers);
}

[[gnu::section(".core.text")]] uint8_t port_in(uint16_t port)
{
    uint8_t value = 0;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

[[gnu::section(".core.text")]] void port_out(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

[[gnu::section(".core.text")]] void interrupts_off()
{
    asm volatile("cli" ::: "memory");
}

[[gnu::section(".core.text")]] void interrupts_on()
{
    asm volatile("sti" ::: "memory");
}

FarCallResult far_call(FarPtr entry)
{
    const uint32_t result = call_far_entry(uint32_t{entry.offset} | uint32_t{entry.segment} << 16);
    return FarCallResult{static_cast<uint16_t>(result & 0xFFFF), (result >> 16) != 0};
}

}  // namespace platform
