// The one interface between the program and the PC: DOS, the BIOS, memory
// outside the program, I/O ports and interrupts. Nothing above this layer
// touches a register, a segment or a port.
//
// Two back ends implement it, chosen by which sources are linked:
//   platform/dos  the real machine, in inline assembly (BRINDEXT.COM)
//   platform/sim  a simulated PC for the host tests (see platform/sim/sim.h)
//
// Program data and far references. The program's own objects (texts,
// tables, buffers) are reached through ordinary C++ references. Where a
// routine must accept either the program's data or memory outside it (the
// environment block, a DOS block, the resident host, the screen), it takes a
// FarPtr, and far_of() turns one of the program's objects into a FarPtr: on
// DOS that is the object's offset in the program's one segment (DS); the sim
// gives the program's data a segment of its own and maps each object into it
// when it is first named, so that 16-bit offsets between objects work the
// same in both builds and a read past an object's end is caught.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// A real-mode segment:offset address, laid out as DOS and the vector table
// store it: the offset word, then the segment word.
struct FarPtr {
    uint16_t offset = 0;
    uint16_t segment = 0;

    constexpr bool is_null() const { return offset == 0 && segment == 0; }
    // Offset arithmetic wraps within the segment, as on the 8086.
    constexpr FarPtr plus(uint16_t bytes) const { return FarPtr{static_cast<uint16_t>(offset + bytes), segment}; }
    constexpr bool operator==(const FarPtr& other) const { return offset == other.offset && segment == other.segment; }
};
static_assert(sizeof(FarPtr) == 4 && offsetof(FarPtr, segment) == 2);

// ---- The program's own data -------------------------------------------
// The segment that holds the program's data.
uint16_t data_segment();
// A FarPtr to `size` bytes of the program's static data starting at `p`.
// Only for objects that live as long as the program (statics).
FarPtr far_of_bytes(const void* p, uint16_t size);
template <class T>
FarPtr far_of(const T& object)
{
    return far_of_bytes(&object, static_cast<uint16_t>(sizeof(T)));
}

// Every subsystem's statics back as DOS loads the program, each through
// its subsystem's own reset. The program defines it (app/) and only the
// simulated PC's reset calls it: on DOS every run starts from a fresh image.
void reset_program_state();

// ---- Memory anywhere ----------------------------------------------------
uint8_t far_read8(FarPtr p);
uint16_t far_read16(FarPtr p);
void far_write8(FarPtr p, uint8_t value);
void far_write16(FarPtr p, uint16_t value);
void far_copy(FarPtr destination, FarPtr source, uint16_t count);
// A far pointer stored at `at` (a vector, a PSP field, an escape's operand).
inline FarPtr far_read_pointer(FarPtr at)
{
    return FarPtr{far_read16(at), far_read16(at.plus(2))};
}
// Stores one in a single write, so that an interrupt never sees half of it.
void far_write_pointer(FarPtr at, FarPtr value);

// ---- DOS (INT 21h) --------------------------------------------------------
// The result of a DOS call: `error` is DOS's error code, 0 on success;
// `value` is what DOS returned in AX on success.
struct DosResult {
    uint16_t value = 0;
    uint16_t error = 0;
    constexpr bool ok() const { return error == 0; }
};

// Error codes that the program reacts to by number.
namespace dos_error {
constexpr uint16_t file_not_found = 0x02;
constexpr uint16_t path_not_found = 0x03;
constexpr uint16_t too_many_open_files = 0x04;
constexpr uint16_t access_denied = 0x05;
constexpr uint16_t insufficient_memory = 0x08;
constexpr uint16_t no_more_files = 0x12;
constexpr uint16_t file_exists = 0x50;
// A critical error that the program's own handler failed (see
// install_own_handlers): DOS's extended code, 13h + the driver's code, a
// driver's code past 0Ch counting as 0Ch (general failure).
constexpr uint16_t write_protected = 0x13;
constexpr uint16_t drive_not_ready = 0x15;
constexpr uint16_t general_failure = 0x1F;
constexpr bool is_critical(uint16_t error)
{
    return error >= write_protected && error <= general_failure;
}
constexpr uint16_t stop = 0xC8;  // never from DOS itself: an order to stop searching
}  // namespace dos_error

// What an open, a find-first or a find-next told, as the program acts on
// it: something found, nothing, or an order to stop (C8h), which ends the
// search or the check at once. The one place that looks for C8h.
enum class Found : uint8_t { some, none, stop };
constexpr Found found_of(DosResult result)
{
    return result.ok() ? Found::some : result.error == dos_error::stop ? Found::stop : Found::none;
}

namespace file_attribute {
constexpr uint16_t read_only = 0x01;
constexpr uint16_t hidden = 0x02;
constexpr uint16_t system = 0x04;
constexpr uint16_t volume = 0x08;
constexpr uint16_t directory = 0x10;
constexpr uint16_t archive = 0x20;
}  // namespace file_attribute

// The program's PSP, as DOS handed it over at entry.
uint16_t entry_psp_segment();
// Bytes of that PSP from `offset` to its end as program data (on DOS the
// PSP lies in the data segment), for what DOS reads there: a child's tail
// and FCBs.
uint8_t* psp_area(uint16_t offset);
// Paragraphs from the PSP to the top of the program's stack.
uint16_t program_paragraphs();

// 4Ch. On DOS it does not return; the sim records the code and returns, so
// callers return straight after it.
void dos_terminate(uint8_t exit_code);
// 4Ah: on failure `value` is the largest size DOS could give.
[[nodiscard]] DosResult dos_resize(uint16_t segment, uint16_t paragraphs);
// 48h: `value` is the new block's segment, or on failure the largest block.
[[nodiscard]] DosResult dos_allocate(uint16_t paragraphs);
DosResult dos_free(uint16_t segment);  // 49h

[[nodiscard]] DosResult dos_create(const char* path, uint16_t attributes);        // 3Ch
[[nodiscard]] DosResult dos_open(const char* path, uint8_t access_mode);          // 3Dh
DosResult dos_close(uint16_t handle);                                             // 3Eh
[[nodiscard]] DosResult dos_read(uint16_t handle, void* buffer, uint16_t count);  // 3Fh
DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count);         // 40h
DosResult dos_delete(const char* path);                                           // 41h
[[nodiscard]] DosResult dos_get_attributes(const char* path);                     // 4300h: value = attributes
DosResult dos_set_attributes(const char* path, uint16_t attributes);              // 4301h
DosResult dos_rename(const char* from, const char* to);                           // 56h
// 68h: the file's buffers to the disk now. Its answer is not given: what
// it could not write stays for the close to write or report, and a DOS
// before 3.3, which lacks the call, fails it (or leaves it undone).
void dos_commit(uint16_t handle);
// 0Dh: every buffer DOS holds back to its disk.
void dos_flush_buffers();
// 5Ah: `directory` ends in a backslash (or is "X:" / empty for the current
// directory); DOS appends the new file's name, so the buffer needs 13 bytes
// beyond the text. `value` is the open handle.
[[nodiscard]] DosResult dos_create_unique(char* directory, uint16_t attributes);
// 5Bh: like 3Ch, but fails with file_exists when the file is already there.
[[nodiscard]] DosResult dos_create_new(const char* path, uint16_t attributes);

FarPtr dos_get_dta();           // 2Fh
void dos_set_dta(FarPtr area);  // 1Ah
// The find area (DTA) that 4Eh and 4Fh fill: DOS's own search state in
// the first 21 bytes, then what was found.
namespace find_area {
constexpr uint16_t size = 43;
constexpr uint16_t attributes_at = 21;
constexpr uint16_t time_at = 22;       // word
constexpr uint16_t date_at = 24;       // word
constexpr uint16_t file_size_at = 26;  // double word
constexpr uint16_t name_at = 30;       // 8.3, NUL-terminated
constexpr uint16_t name_size = 13;     // 12 characters and the NUL
}  // namespace find_area
[[nodiscard]] DosResult dos_find_first(const char* pattern, uint16_t attributes);  // 4Eh
[[nodiscard]] DosResult dos_find_next();                                           // 4Fh

uint8_t dos_current_drive();  // 19h: 0 = A
// 47h: `drive` 0 = default, 1 = A; writes at most 64 bytes, NUL included.
[[nodiscard]] DosResult dos_current_directory(uint8_t drive, char* buffer);
// 29h: parses the start of `text` into `fcb` (37 bytes).
struct ParseResult {
    uint8_t status = 0;     // AL: 0 no wildcards, 1 wildcards, FFh bad drive
    uint16_t consumed = 0;  // bytes of `text` that DOS stepped over
};
ParseResult dos_parse_name(const char* text, uint8_t control, uint8_t* fcb);

FarPtr dos_get_vector(uint8_t vector);                // 35h
void dos_set_vector(uint8_t vector, FarPtr handler);  // 25h

// 4B00h. The parameter block's far references name the program's data.
struct ExecParameterBlock {
    uint16_t environment_segment = 0;
    FarPtr command_tail;
    FarPtr fcb1;
    FarPtr fcb2;
};
static_assert(sizeof(ExecParameterBlock) == 14);
// Saves SS:SP where the code segment reaches it, enables interrupts and
// loads and runs the program; comes back to exec_return_point(), reloads
// the stack and returns DOS's result.
[[nodiscard]] DosResult dos_exec(const char* program, const ExecParameterBlock& block);
// Where a child's termination comes back to (for vector 22h).
FarPtr exec_return_point();
// The program's INT 24h handler while a child runs. It keeps no state but
// two targets held in the code segment: a critical error of this program's
// own DOS call (the load) goes on to `own_call`, one of the child's to
// `child_call`, with the registers and the stack as DOS built them.
FarPtr critical_error_filter(FarPtr own_call, FarPtr child_call);

// ---- The program's own critical errors and Ctrl-Break ----------------------
// While installed, a critical error (INT 24h) in one of the program's own
// DOS calls draws no prompt over its screens and cannot end it: the call
// fails, and its DosResult carries DOS's extended code for the error
// (dos_error::is_critical). A call that DOS does not let fail goes on to
// the handler the program was started with. DOS's Ctrl-C checking is off,
// and a Ctrl-Break or Ctrl-C that DOS meets all the same is passed over.
// Installing twice does nothing.
void install_own_handlers();
// Puts back the two vectors as the PSP keeps them from the program's start
// and the Ctrl-C checking as install found it (before a driver runs, and
// before the end); false, and nothing done, when they were not installed.
bool remove_own_handlers();

// ---- The resident core ---------------------------------------------------------
// While a driver runs, the DOS build keeps only its core: the code and data
// needed from the driver's start to the program's end, at the bottom of the
// image, with a stack of its own. Their definitions carry a section
// attribute: [[gnu::section(".core.text")]] for code, ".core.rodata" for
// constants, ".core.data" for initialised and ".bss.core" for zeroed data.
// A check after linking fails when the core refers to anything above it.
// The sim keeps the whole program.

// A routine of the core that code above it hands to the core (the put-back
// after a driver, the routine run on the core's stack). One is made only by
// core_routine<F>, whose record lies in the core's constants: the check
// after linking sees F's address there and refuses an F above the core.
template <class Result>
class CoreRoutine {
public:
    CoreRoutine(const CoreRoutine&) = delete;
    CoreRoutine& operator=(const CoreRoutine&) = delete;
    Result operator()() const { return routine_(); }
    Result (*address() const)() { return routine_; }

private:
    template <auto F>
    friend struct CoreRoutineRecord;
    constexpr explicit CoreRoutine(Result (*routine)()) : routine_(routine) {}
    Result (*routine_)();
};
// The record is kept even where the compiler calls F directly, so that
// the check always sees it.
template <auto F>
struct CoreRoutineRecord {
    [[gnu::section(".core.rodata"), gnu::used]] static constexpr CoreRoutine<decltype(F())> record{F};
};
template <auto F>
constexpr const CoreRoutine<decltype(F())>& core_routine = CoreRoutineRecord<F>::record;

// Paragraphs from the PSP to the end of the core, the environment's copy
// included; 0 where the whole program stays in memory (the sim).
uint16_t core_paragraphs();
// Copies what the environment block at `segment` holds (its strings, the
// empty one that ends them, the count word and the program's name) into
// the program's room for it, which stays with the core while a child runs,
// names the copy in the PSP (2Ch) and frees the block: DOS's first fit can
// then give a child's copy that place, below the program. The copy's
// segment; the old one, and nothing done, where the room is too small or
// the block has no such end, or where the whole program stays (the sim).
uint16_t move_environment(uint16_t segment);
// Calls `routine` on the core's stack and returns what it returns. While it
// runs the main stack keeps its frames unchanged.
uint16_t call_on_core_stack(const CoreRoutine<uint16_t>& routine);
// dos_write for the core's own line, which only the handlers the program
// was started with can meet.
void core_write(uint16_t handle, const void* buffer, uint16_t count);
// The memory above the core that the program still needs after a load that
// failed: the main stack's frames, the code, the data, .bss. Only inside
// call_on_core_stack; empty on the sim.
struct MemoryRange {
    FarPtr start;
    uint16_t size = 0;
};
MemoryRange image_in_use();

// ---- BIOS video (INT 10h) and keyboard (INT 16h) ---------------------------
// The registers of one BIOS call; the call writes back what the BIOS left.
struct BiosRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t es = 0;
    bool zero_flag = false;
};
void bios_video(BiosRegisters& registers);
void bios_keyboard(BiosRegisters& registers);

// ---- Hardware -----------------------------------------------------------------
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void interrupts_off();
void interrupts_on();

// ---- Far call into another program's entry -----------------------------------
// Calls `entry` with a far call, keeping BX, CX, DX, SI, DI, BP, DS and ES
// across it; gives back AX and the zero flag as the entry left them.
struct FarCallResult {
    uint16_t ax = 0;
    bool zero_flag = false;
};
FarCallResult far_call(FarPtr entry);

}  // namespace platform
