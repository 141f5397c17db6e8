// One protocol definition: the same 256 bytes in memory and in BRINDEXT.DAT.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace config {

constexpr int slot_count = 15;  // slots A to O
constexpr int name_length = 26;
constexpr int command_length = 108;

// What a transfer runs in one direction: the command template and its
// two flags, 'Y' or 'N'.
struct CommandUnit {
    char command[112];
    char name_required;   // "File name required"
    char global_allowed;  // "Global filenames allowed": typed names skip the file checks
};

struct ProtocolRecord {
    char name[27];
    char friendly;
    CommandUnit send;
    CommandUnit receive;
};

// The file format fixes every offset.
static_assert(sizeof(CommandUnit) == 114);
static_assert(offsetof(CommandUnit, name_required) == 112);
static_assert(offsetof(CommandUnit, global_allowed) == 113);
static_assert(sizeof(ProtocolRecord) == 256);
static_assert(offsetof(ProtocolRecord, friendly) == 27);
static_assert(offsetof(ProtocolRecord, send) == 28);
static_assert(offsetof(ProtocolRecord, send) + offsetof(CommandUnit, name_required) == 140);
static_assert(offsetof(ProtocolRecord, send) + offsetof(CommandUnit, global_allowed) == 141);
static_assert(offsetof(ProtocolRecord, receive) == 142);
static_assert(offsetof(ProtocolRecord, receive) + offsetof(CommandUnit, name_required) == 254);
static_assert(offsetof(ProtocolRecord, receive) + offsetof(CommandUnit, global_allowed) == 255);
static_assert(name_length < sizeof(ProtocolRecord::name));
static_assert(command_length < sizeof(CommandUnit::command));

constexpr char yes = 'Y';
constexpr char no = 'N';

// What every slot holds until the file supplies it.
inline constexpr char default_name[] = "       (Not defined)";
// clang-format off
inline constexpr ProtocolRecord default_record = {
    "       (Not defined)", no, {{}, yes, no}, {{}, yes, no},
};
// clang-format on
static_assert(sizeof(default_name) <= sizeof(ProtocolRecord::name));

}  // namespace config
