// The transfer subsystem's state in one record, as DOS loads it, and the
// types it is made of; the simulated PC's reset assigns a fresh one. The
// port's SerialState is a record apart: it lies in the resident core.
#pragma once

#include <stdint.h>

#include "config/protocol_record.h"
#include "launch/run_command.h"
#include "platform/platform.h"
#include "screen/geometry.h"
#include "transfer/direction.h"

namespace transfer {

// Why the last run started no driver, for a front end that tells the user
// (the DOS program says nothing): the user quit the menu, the command was
// empty (a slot never defined), a file check was given up, the line would
// not fit, or DOS could not run the program.
enum class Stop : uint8_t { none, quit, no_command, gave_up, too_long, not_run };

// What %F and %f give: the names the user types and the checks settle,
// or sample_file_name in the setup form's preview, which asks for nothing.
enum class FileNames : uint8_t { asked, sample };

// The run under way.
struct TransferRun {
    Direction direction = Direction::download;  // which check a typed name goes through
    Stop stop = Stop::none;                     // why the last run started no driver
    char config_directory[80] = {};             // %X, and where %f starts; with its trailing backslash
};

constexpr uint8_t typed_name_most = 128;

// The expansion under way: a copy of the unit (reached directly, not
// through a pointer), where its file names come from, and the name typed
// last.
struct Line {
    config::CommandUnit command;
    FileNames names = FileNames::asked;
    char typed_name[typed_name_most + 1] = {};  // cut at its count
};

// The state of one pick.
constexpr uint16_t found_name_size = platform::find_area::name_size;
struct Picker {
    uint8_t search_area[platform::find_area::size] = {};
    platform::FarPtr name_list;  // offset 0 of a DOS block
    uint16_t list_capacity = 0;
    uint16_t name_count = 0;
    uint16_t page_start = 0;
    uint8_t names_on_page = 0;
    uint8_t bar_index = 0;
    screen::Position bar_cell;
    char name_holder[found_name_size] = {};
};

constexpr uint16_t search_name_size = 128;
constexpr uint8_t pattern_length = 80;

struct State {
    // The upload name under test and the patterns built from it; on
    // accept, the name to use.
    char search_name[search_name_size] = {};
    TransferRun transfer_run;
    // The command as its driver gets it (build_command_line).
    launch::CommandTail run_tail;
    Line line;
    Picker picker;
    char pattern_buffer[pattern_length + 2] = {};  // the pattern prompt's; CR and NUL after the text
    config::CommandUnit port_line;                 // the preview's port template, NUL-terminated
};
extern State state;
inline constexpr TransferRun& transfer_run = state.transfer_run;
inline constexpr launch::CommandTail& run_tail = state.run_tail;
inline constexpr char (&search_name)[search_name_size] = state.search_name;

}  // namespace transfer
