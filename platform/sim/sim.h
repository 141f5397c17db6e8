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

}  // namespace sim
