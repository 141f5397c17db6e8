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
constexpr uint16_t default_memory_top = 0xA000;
constexpr uint16_t default_program_paragraphs = 0x0800;

// Power on: memory cleared, PSP and an empty environment built, no drive
// mounted, every fault and counter cleared. The program's C++ objects keep
// their values; tests reset those they depend on.
void reset();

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
// root. Files are matched by their upper-case 8.3 names.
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
// How often DOS function `function` (AH) has been called since reset.
unsigned call_count(uint8_t function);
// Open handles not yet closed.
int open_handles();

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

// ---- Far-call entries ------------------------------------------------------------
// What happens when the program far-calls `entry`: `behaviour` returns AX
// and the zero flag, as the resident host's keyboard entries do.
void place_entry(platform::FarPtr entry, std::function<platform::FarCallResult()> behaviour);
unsigned entry_calls(platform::FarPtr entry);

}  // namespace sim
