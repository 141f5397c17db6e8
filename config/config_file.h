// The protocol table and BRINDEXT.DAT, its only persistent copy.
//
// The file is a 319-byte header (a text, CR LF, 1Ah, 256 zero bytes) and the
// 15 records, 4,159 bytes. It is found in the current directory or along
// PATH and saved back where it was found, or in the current directory when
// none was found or the one found was rejected.
#pragma once

#include <stdint.h>

#include "config/protocol_record.h"

namespace config {

constexpr uint16_t header_size = 319;
constexpr uint16_t table_size = slot_count * sizeof(ProtocolRecord);
constexpr uint16_t file_size = header_size + table_size;
static_assert(file_size == 4159);

// The header's text part; the rest of the header is zero bytes.
inline constexpr char header_text[] = "Brindlecom external protocol configuration file, version 1.0\r\n\x1a";
constexpr uint16_t header_text_size = sizeof(header_text) - 1;
static_assert(header_text_size == 63);

inline constexpr char config_file_name[] = "BRINDEXT.DAT";
static_assert(sizeof(config_file_name) - 1 == 12);  // the transfer run cuts it off by length

extern ProtocolRecord protocol_table[slot_count];
extern ProtocolRecord current_protocol;  // the working copy of one slot
// Where save_config writes: config_file_name, or the path process::find_on_path found.
extern const char* config_path;

// The save's two companions beside the file: the new table while it is
// written, and the old file while the new one takes its name.
inline constexpr char new_copy_name[] = "BRINDEXT.NEW";
inline constexpr char old_copy_name[] = "BRINDEXT.OLD";

// What save_config gives for a write that came up short: DOS's extended
// code for a full disk (DOS itself reports no error then).
constexpr uint16_t disk_full = 0x27;

// Finishes or undoes a save that was cut off (its companions beside a file
// along the search), then fills the table from the file, or with defaults.
// Shows nothing.
void load_config();
// Puts one slot of the table back to the record it holds until a file
// supplies one.
void reset_slot(uint8_t slot);
// Writes header and table to config_path without ever leaving a damaged
// file behind: a failure keeps the old file as it was, and a save cut off
// at any moment leaves the old file or the new one to the next
// load_config. Gives 0 when the file holds the table, else the DOS error
// code of the step that failed. Shows nothing.
uint16_t save_config();

// The table empty, the working copy the defaults, no file found: as at
// load; for the simulated PC's reset.
void reset_config();

}  // namespace config
