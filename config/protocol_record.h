// One protocol definition: the same 256 bytes in memory and in BRINDEXT.DAT.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace config {

constexpr int slot_count = 15;  // slots A to O
constexpr int name_length = 26;
constexpr int command_length = 108;

struct ProtocolRecord {
    char name[27];
    char friendly;
    char send_command[112];
    char send_name_required;
    char send_global_allowed;
    char receive_command[112];
    char receive_name_required;
    char receive_global_allowed;
};

// The file format fixes every offset.
static_assert(sizeof(ProtocolRecord) == 256);
static_assert(offsetof(ProtocolRecord, friendly) == 27);
static_assert(offsetof(ProtocolRecord, send_command) == 28);
static_assert(offsetof(ProtocolRecord, send_name_required) == 140);
static_assert(offsetof(ProtocolRecord, send_global_allowed) == 141);
static_assert(offsetof(ProtocolRecord, receive_command) == 142);
static_assert(offsetof(ProtocolRecord, receive_name_required) == 254);
static_assert(offsetof(ProtocolRecord, receive_global_allowed) == 255);
static_assert(name_length < sizeof(ProtocolRecord::name));
static_assert(command_length < sizeof(ProtocolRecord::send_command));

constexpr char yes = 'Y';
constexpr char no = 'N';

// What every slot holds until the file supplies it.
inline constexpr ProtocolRecord default_record = {
    "       (Not defined)", no, {}, yes, no, {}, yes, no,
};

}  // namespace config
