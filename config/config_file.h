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

// A directory path as find_on_path forms it (its whole result holds 80
// bytes, so any directory part of it is shorter), a file name and its NUL.
constexpr uint16_t companion_path_size = 80 + 13;

// The subsystem's state in one record, as DOS loads it: all zero, since
// load_config fills the table first. The simulated PC's reset assigns a
// fresh one.
struct State {
    ProtocolRecord protocol_table[slot_count] = {};
    ProtocolRecord current_protocol = {};  // the working copy of one slot
    uint8_t header_buffer[header_size] = {};
    // The file found could not be opened. It may be good, so it is never
    // written over; the edits of the run are lost instead.
    bool found_file_unreadable = false;
    // The file and its two companions in one directory, beside the path
    // that the save or the settling of a cut-off save was given.
    char file_path[companion_path_size] = {};
    char new_copy[companion_path_size] = {};
    char old_copy[companion_path_size] = {};
};
extern State state;
inline constexpr ProtocolRecord (&protocol_table)[slot_count] = state.protocol_table;
inline constexpr ProtocolRecord& current_protocol = state.current_protocol;
// Where save_config writes: config_file_name, or the path process::find_on_path
// found. Apart from the record, which would otherwise carry its 4 KiB of
// zeros in the program's file for this one value that is not zero at load.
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
[[nodiscard]] uint16_t save_config();

}  // namespace config
