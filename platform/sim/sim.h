// The simulated PC behind the host build: what a test sets up before it runs
// program code, and what it reads afterwards. The program itself sees only
// platform/platform.h.
//
// Memory map (1 MiB, real-mode addresses):
//   0000:0000  interrupt vector table      0040:0000  BIOS data area
//   environment_segment: environment block psp_segment: the PSP, start of the
//   program's memory block, which at entry reaches up to memory_top (A000h)
//   B000h, B800h: text video memory
//   F000h: the program's data segment. Objects are mapped into it by
//   far_of(); reads and writes there go to the C++ objects themselves.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace sim {

constexpr uint16_t environment_segment = 0x0100;
constexpr uint16_t environment_size = 0x1000;  // bytes
constexpr uint16_t psp_segment = 0x0200;
constexpr uint16_t program_data_segment = 0xF000;
// The segment that the program's code addresses (vectors it sets) name.
constexpr uint16_t program_code_segment = 0xF100;
constexpr uint16_t default_memory_top = 0xA000;
constexpr uint16_t default_program_paragraphs = 0x0800;

// Power on: memory cleared, PSP and an empty environment built, no drive
// mounted, every fault and counter cleared, and the program's statics as
// DOS loads it (platform::reset_program_state).
void reset();

// What a fault of the simulated PC does, the program having done what a
// real PC would not survive: `handler` gets the message and must not
// return. Unset (the default, and after reset), the message goes to stderr
// and the process aborts, which stops a test run.
void set_fault_handler(void (*handler)(const char* message));

// ---- Process ------------------------------------------------------------------
// The command tail as typed after the program name, without count and CR.
void set_command_tail(std::string_view tail);
// NAME=value entries, in order.
void set_environment(const std::vector<std::string>& entries);
void set_program_paragraphs(uint16_t paragraphs);
bool terminated();
uint8_t exit_code();

// ---- Memory -----------------------------------------------------------------------
uint8_t* memory();  // the whole 1 MiB
uint8_t read8(platform::FarPtr p);
void write_bytes(platform::FarPtr p, std::string_view bytes);
// The end of conventional memory: less memory for the arena.
void set_memory_top(uint16_t segment);
// 48h and 4Ah fail with `error` (8 or 7) from now on; 0 accepts again.
void refuse_memory_requests(uint16_t error);
// Paragraphs of the program's own block (after a resize).
uint16_t program_block_paragraphs();
// Blocks handed out by 48h and not yet freed.
int allocated_blocks();

// ---- Drives and files ---------------------------------------------------------
// A DOS drive letter over a host folder; its current directory starts at the
// root. Files are matched by their upper-case 8.3 names; a host name that
// is none is seen by an alias (MYFILE~1.TXT), and a symbolic link as the
// file or folder it leads to (files.cpp).
void mount(char drive, const std::string& host_folder);
void set_current_drive(char drive);
// `directory` as DOS 47h gives it: no drive, no leading backslash ("COMM").
void set_current_directory(char drive, std::string_view directory);
// Space left on the drive; writes beyond it are short, as on a full disk.
void set_free_bytes(char drive, uint32_t bytes);
// Every open (3Dh) of the path (DOS form, as the program passes it) fails
// with `error`, for instance C8h.
void fail_opens_of(std::string_view dos_path, uint16_t error);
// The call of DOS function `function` (AH) after `skip` further calls fails
// once with `error`.
void fail_call(uint8_t function, uint16_t error, unsigned skip = 0);
// A failure of the host under a drive, as a full or faulty disk gives it:
// the host call `call` made for a DOS file call, after `skip` further ones,
// fails once with errno `error` (ENOSPC, EIO, EXDEV...). The DOS call then
// answers as DOS would on such a disk: a full disk makes a write short
// (fewer bytes written, no error); a failed write, flush or close is a
// write fault (1Dh) from 40h or 3Eh; a rename across file systems (a link
// followed onto another one) is "not same device".
enum class HostCall : uint8_t { write, flush, close, rename };
void fail_host_call(HostCall call, int error, unsigned skip = 0);
// How often DOS function `function` (AH) has been called since reset.
unsigned call_count(uint8_t function);
// The call of DOS function `function` after `skip` further calls is a fault
// of the simulated PC (see set_fault_handler) instead of a DOS call.
void fault_at_call(uint8_t function, unsigned skip = 0);
// Open handles not yet closed.
int open_handles();
// What the program wrote to standard output (handle 1) since reset: the
// console, or a file when DOS's command line redirects it.
const std::string& standard_output();

// ---- Video (INT 10h, video memory, the BIOS data area) ----------------------
// The two displays the DOSBox scenarios use: DOSBox's svga_s3 machine (a VGA,
// mode 3 at start) and its hercules machine (monochrome, mode 7, no EGA BIOS).
enum class Display : uint8_t { vga, hercules };
// Power-on state of the display: mode 3 (VGA) or 7 (Hercules) unless `mode`
// says otherwise, `rows` text rows (25, 43 or 50 on a VGA). reset() sets vga.
void set_display(Display display, uint8_t mode = 0, uint8_t rows = 25);
// INT 10h AH=FEh answers with this segment; 0 (the default) means that no
// multitasker is present and ES comes back unchanged.
void set_multitasker_buffer(uint16_t segment);
// The hardware cursor: row in the high byte, column in the low byte.
uint16_t cursor_position();
// The shape in the CRTC, after the VGA BIOS's scaling of CGA-style shapes to
// the character height (0607h shows as 0D0Eh on 25 rows); 0040:0060 holds
// the shape as it was asked for.
uint16_t cursor_shape();
uint8_t video_mode();
// How often INT 10h function `function` (AH) was called since reset.
unsigned video_calls(uint8_t function);
// The segment of the text screen the BIOS shows: B000h in mode 7, else B800h.
uint16_t text_segment();

// ---- Keyboard (INT 16h) -----------------------------------------------------------
// Keys for the BIOS queue, scan code in the high byte.
void push_keys(const std::vector<uint16_t>& keys);
// How often INT 16h function `function` (AH) was called since reset.
unsigned keyboard_calls(uint8_t function);
// A word of a key script that stands for no key: when the program asks for
// a key and this is next, the screen is written out, as the DOSBox keystroke
// feeder does.
constexpr uint16_t snapshot_marker = 0xFFFF;
// From now on keys come from `script`, which replaces any pushed keys; each
// snapshot_marker writes the 4,000 bytes of the text screen and the cursor
// word of 0040:0050 (column, row) to `dump_prefix` + a four-digit number from
// 0001 + ".BIN". The first request after the script is used up leaves an
// empty `dump_prefix` + "END.BIN", as the DOSBox feeder does; 00h/10h then
// throw OutOfKeys at once, 01h/11h on the 1,000th empty check in a row.
void start_key_script(const std::vector<uint16_t>& script, const std::string& dump_prefix);
struct OutOfKeys {};
// A live keyboard (the terminal front end): called whenever the program asks
// for a key and none is queued, before any OutOfKeys. With `wait_for_key`
// (00h/10h) it returns only once it has pushed a key; without (01h/11h) it
// may wait briefly, so that a program spinning on 01h stays idle, and push
// keys or not. While a source is set, an empty check never ends the run.
void set_key_source(std::function<void(bool wait_for_key)> source);

// ---- Far-call entries ------------------------------------------------------------
// What happens when the program far-calls `entry`: `behaviour` returns AX
// and the zero flag, as the resident host's keyboard entries do.
void place_entry(platform::FarPtr entry, std::function<platform::FarCallResult()> behaviour);
unsigned entry_calls(platform::FarPtr entry);

// ---- While a child runs ----------------------------------------------------------
// Where the program's INT 24h filter sends a critical error of a DOS call
// made from code segment `failing_code_segment`.
platform::FarPtr critical_error_target(uint16_t failing_code_segment);

// ---- Critical errors and Ctrl-C (critical.cpp) -------------------------------------
// The answers DOS lets a critical-error handler give (AH bits 3 to 5).
constexpr uint8_t fail_allowed = 0x08;
constexpr uint8_t retry_allowed = 0x10;
constexpr uint8_t ignore_allowed = 0x20;
constexpr uint8_t all_answers = fail_allowed | retry_allowed | ignore_allowed;
// The call of DOS function `function` after `skip` further calls meets a
// critical error with the driver's error `code` (0 write-protected, 2 drive
// not ready, 4 data error, ...), and DOS calls the handler that vector 24h
// holds, through the program's filter while it runs a child. The program's
// own handler (platform::install_own_handlers) answers as the DOS build's
// does; any other handler stands for DOS's prompt, answered Fail. Either way
// the call fails with DOS's extended code: 13h + `code`, a code past 0Ch
// counting as 0Ch (general failure).
void raise_critical_error(uint8_t function, uint8_t code, unsigned skip = 0, uint8_t allowed = all_answers);
struct CriticalError {
    uint8_t function = 0;
    uint8_t code = 0;
    platform::FarPtr handler;        // where DOS's call of INT 24h went, past the filter
    bool failed_by_program = false;  // the program's own handler failed the call
};
// Every critical error raised since reset, in order.
const std::vector<CriticalError>& critical_errors();
// Where the program's own INT 24h and INT 23h handlers lie.
platform::FarPtr own_critical_error_handler();
platform::FarPtr own_break_handler();
// DOS's Ctrl-C checking (33h), as BREAK sets it: off at power-on.
void set_break_checking(bool on);
bool break_checking();
// The call of DOS function `function` after `skip` further calls finds a
// Ctrl-C typed (or Ctrl-Break pressed). With the checking on, DOS calls the
// handler that vector 23h holds, which is recorded; the call then goes on
// as the program's own handler lets it (DOS's would end the program).
void press_ctrl_c_at_call(uint8_t function, unsigned skip = 0);
struct CtrlC {
    uint8_t function = 0;
    platform::FarPtr handler;  // null: the checking was off, DOS did not look
};
const std::vector<CtrlC>& ctrl_c_checks();

// ---- Serial ports and the interrupt controller's mask (uart.cpp) -----------
// COM1 (3F8h) and COM2 (2F8h) as DOSBox 0.74 shows them with serialN=dummy,
// at power-on 9600 baud 8N1. By offset from the base:
//   +0  DLAB clear: reads RBR (00h; DOSBox gives C0h), a write is sent and
//       not kept; DLAB set: the divisor's low byte (0Ch)
//   +1  DLAB clear: IER (00h), only its low 4 bits are kept;
//       DLAB set: the divisor's high byte (00h)
//   +2  reads IIR (01h); a write goes to the FIFO control and is not read back
//   +3  LCR (03h), all 8 bits; bit 7 is DLAB
//   +4  MCR (00h), only its low 5 bits are kept
//   +5  LSR (60h) and +6 MSR (00h): writes are lost
//   +7  scratch (FFh)
// Port 21h, the interrupt controller's mask, starts as F8h (IRQ 0-2 on).
// Every other port keeps the last byte written to it, 0 at power-on. Reads
// change nothing.
constexpr uint16_t com1_base = 0x3F8;
constexpr uint16_t com2_base = 0x2F8;
constexpr uint16_t pic_mask_port = 0x21;

// What an IN from `address` gives now.
uint8_t port(uint16_t address);
// The hardware's side: from now on an IN from `address` gives `value` (the
// divisor byte at +0/+1 while DLAB is set; IIR, LSR, MSR and RBR too), with
// the bits the register keeps. Not one of the program's writes.
void set_port(uint16_t address, uint8_t value);
uint16_t divisor(uint16_t uart_base);
void set_divisor(uint16_t uart_base, uint16_t value);

struct PortWrite {
    uint16_t port = 0;
    uint8_t value = 0;
    bool interrupts_enabled = true;  // the interrupt flag at the write
    bool operator==(const PortWrite&) const = default;
};
// Every OUT since reset, in order, a child's included.
const std::vector<PortWrite>& port_writes();
// The interrupt flag (interrupts_off/on); set at power-on.
bool interrupts_enabled();
// Called at each interrupts_on, as an interrupt held off would now come in;
// cleared at reset.
void on_interrupts_on(std::function<void()> hook);

// ---- The resident host (uart.cpp) ---------------------------------------------
constexpr std::string_view host_signature = "Brindlecom RS232 Interrupt Handler, Version 2.10";
static_assert(host_signature.size() == 48);
// Free memory for the host: 0060:0000 up to the environment at 0100:0000.
constexpr uint16_t host_segment = 0x0060;

struct PlacedHost {
    platform::FarPtr handler;    // where the vector points
    platform::FarPtr signature;  // handler - 48
    platform::FarPtr read_key;   // signature - 8
    platform::FarPtr peek_key;   // signature - 4
};
// The host resident for COM`port_digit` ('1': vector 0Ch, '2': vector 0Bh,
// which is set) with its handler at segment:entry_offset and the 48
// signature bytes before it. With a good signature its keyboard entries are
// there too, far-call entries that serve the sim's keyboard as INT 16h 00h
// and 01h do (they go through INT 16h, as HOSTSTUB.COM's do, so their calls
// show in keyboard_calls() as well as in entry_calls()). Without one, the
// last byte of the signature is wrong and a far call to the entries stops
// the run. Offsets wrap within the segment: a handler below offset 56 has
// its signature and entries at the segment's top.
PlacedHost place_host(char port_digit, uint16_t segment, uint16_t entry_offset, bool good_signature = true);
// The port as a live host leaves it: `divisor` and the line control byte
// `lcr` (DLAB clear), receive interrupts on, DTR, RTS and OUT2 set, and the
// port's IRQ unmasked; written with interrupts off, as the host does.
void set_up_host_port(char port_digit, uint16_t divisor, uint8_t lcr);

// ---- Child programs (DOS 4B00h, exec.cpp) ---------------------------------------
// DOS opens the program to load it, so exec looks it up as 3Dh does (and
// counts as one 3Dh and one 3Eh call; fail_opens_of() makes exec fail too):
// a missing file fails with 2, a missing directory with 3. No extension is
// tried. The child's memory is not checked. Interrupts are on afterwards:
// the DOS back end enables them before it calls DOS.

// What a child gets from DOS, built from the parameter block as DOSBox does.
struct ChildRun {
    std::string program;  // the name as the program passed it
    // Count byte, text and the byte after the text (CR when the parent built
    // the tail right), at most 128 bytes; "\0\r" for a null reference.
    std::string tail;
    // 16 bytes each, as DOS copies them to 5Ch and 6Ch; NULs for a null
    // reference.
    std::string fcb1;
    std::string fcb2;
    uint16_t environment_segment = 0;  // 0: a copy of the parent's
};
// What the child does while it runs (it may change ports, vectors, memory
// and files as a driver would); returns its exit code. Until set, every
// child exits with 0 and changes nothing.
void set_child(std::function<uint8_t(const ChildRun&)> child);

struct ExecAttempt {
    std::string program;
    uint16_t error = 0;     // 0: the child ran
    uint8_t exit_code = 0;  // the child's, when it ran
    std::string tail;       // as ChildRun::tail, whether the child ran or not
};
// Every 4B00h since reset, in order, failed ones included.
const std::vector<ExecAttempt>& exec_attempts();
// `text` as a tail that a parent builds right: count byte, text, CR.
std::string command_tail_bytes(std::string_view text);

}  // namespace sim
