#include "config/config_file.h"

#include "platform/platform.h"
#include "platform/text.h"
#include "process/environment.h"

namespace config {

ProtocolRecord protocol_table[slot_count];
ProtocolRecord current_protocol = default_record;
const char* config_path = config_file_name;

namespace {

using platform::DosResult;

uint8_t header_buffer[header_size];

// The file found could not be opened. It may be good, so it is never
// written over; the edits of the run are lost instead.
bool found_file_unreadable = false;

// A directory path, a unique file name that DOS appends, and its NUL.
constexpr uint16_t scratch_path_size = 80 + 3 + 13;

bool read_exactly(uint16_t handle, void* buffer, uint16_t count)
{
    const DosResult read = platform::dos_read(handle, buffer, count);
    return read.ok() && read.value == count;
}

bool write_exactly(uint16_t handle, const void* buffer, uint16_t count)
{
    const DosResult written = platform::dos_write(handle, buffer, count);
    return written.ok() && written.value == count;
}

bool header_matches()
{
    if (memcmp(header_buffer, header_text, header_text_size) != 0) {
        return false;
    }
    for (uint16_t i = header_text_size; i < header_size; ++i) {
        if (header_buffer[i] != 0) {
            return false;
        }
    }
    return true;
}

// The directory of config_path, in a form that DOS 5Ah accepts and that
// names the same directory: "C:\COMM\", "D:.\" for "D:NAME", ".\" for a
// bare name.
void directory_of_config(char* directory)
{
    uint16_t end = 0;
    for (uint16_t i = 0; config_path[i] != 0; ++i) {
        if (config_path[i] == '\\' || config_path[i] == ':') {
            end = static_cast<uint16_t>(i + 1);
        }
    }
    memcpy(directory, config_path, end);
    if (end == 0 || directory[end - 1] == ':') {
        directory[end++] = '.';
        directory[end++] = '\\';
    }
    directory[end] = 0;
}

// A fresh file of header and table beside config_path, complete and closed.
bool write_new_copy(char* path)
{
    directory_of_config(path);
    const DosResult created = platform::dos_create_unique(path, 0);
    if (!created.ok()) {
        return false;
    }
    memcpy(header_buffer, header_text, header_text_size);
    memset(header_buffer + header_text_size, 0, header_size - header_text_size);
    const bool complete = write_exactly(created.value, header_buffer, header_size) &&
                          write_exactly(created.value, protocol_table, table_size);
    const bool closed = platform::dos_close(created.value).ok();
    if (complete && closed) {
        return true;
    }
    platform::dos_delete(path);
    return false;
}

// A name beside config_path that no file has.
bool free_name(char* path)
{
    directory_of_config(path);
    const DosResult created = platform::dos_create_unique(path, 0);
    if (!created.ok()) {
        return false;
    }
    platform::dos_close(created.value);
    return platform::dos_delete(path).ok();
}

}  // namespace

void load_config()
{
    for (ProtocolRecord& slot : protocol_table) {
        slot = current_protocol;
    }
    config_path = config_file_name;
    found_file_unreadable = false;
    const char* found = process::find_on_path(config_file_name);
    if (found == nullptr) {
        return;
    }
    config_path = found;
    const DosResult opened = platform::dos_open(config_path, 0);
    if (!opened.ok()) {
        found_file_unreadable = true;
        return;
    }
    const bool accepted = read_exactly(opened.value, header_buffer, header_size) && header_matches() &&
                          read_exactly(opened.value, protocol_table, table_size);
    if (!accepted) {
        config_path = config_file_name;
    }
    platform::dos_close(opened.value);
}

void save_config()
{
    if (found_file_unreadable) {
        return;
    }
    // Where a plain create would be refused, the save is refused too.
    const DosResult attributes = platform::dos_get_attributes(config_path);
    constexpr uint16_t not_writable = platform::file_attribute::read_only |
                                      platform::file_attribute::volume | platform::file_attribute::directory;
    if (attributes.ok() && (attributes.value & not_writable) != 0) {
        return;
    }
    char new_copy[scratch_path_size];
    if (!write_new_copy(new_copy)) {
        return;
    }
    if (!attributes.ok()) {
        // No old file to keep.
        if (!platform::dos_rename(new_copy, config_path).ok()) {
            platform::dos_delete(new_copy);
        }
        return;
    }
    char old_copy[scratch_path_size];
    if (!free_name(old_copy) || !platform::dos_rename(config_path, old_copy).ok()) {
        platform::dos_delete(new_copy);
        return;
    }
    if (!platform::dos_rename(new_copy, config_path).ok()) {
        platform::dos_rename(old_copy, config_path);
        platform::dos_delete(new_copy);
        return;
    }
    platform::dos_delete(old_copy);
}

void reset_config()
{
    memset(protocol_table, 0, sizeof protocol_table);
    current_protocol = default_record;
    config_path = config_file_name;
    memset(header_buffer, 0, sizeof header_buffer);
    found_file_unreadable = false;
}

}  // namespace config
