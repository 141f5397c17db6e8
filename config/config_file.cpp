#include "config/config_file.h"

#include "platform/platform.h"
#include "process/environment.h"
#include "text/text.h"

namespace config {

// The default record is built by reset_slot, so that the image carries
// no 256-byte copy of it; load_config puts it into current_protocol first.
State state;
const char* config_path = config_file_name;

namespace {

using platform::DosResult;

bool read_exactly(uint16_t handle, void* buffer, uint16_t count)
{
    const DosResult read = platform::dos_read(handle, buffer, count);
    return read.ok() && read.value == count;
}

// 0, or why the bytes did not all go out.
uint16_t write_exactly(uint16_t handle, const void* buffer, uint16_t count)
{
    const DosResult written = platform::dos_write(handle, buffer, count);
    if (!written.ok()) {
        return written.error;
    }
    return written.value == count ? 0 : disk_full;
}

bool header_matches()
{
    if (memcmp(state.header_buffer, header_text, header_text_size) != 0) {
        return false;
    }
    for (uint16_t i = header_text_size; i < header_size; ++i) {
        if (state.header_buffer[i] != 0) {
            return false;
        }
    }
    return true;
}

static_assert(sizeof(new_copy_name) == sizeof(config_file_name) && sizeof(old_copy_name) == sizeof(config_file_name));

// `name` in the directory of `beside`: "C:\COMM\BRINDEXT.NEW" beside
// "C:\COMM\BRINDEXT.DAT", a bare name beside a bare name.
void path_beside(const char* beside, uint16_t directory_length, const char* name, char* path)
{
    memcpy(path, beside, directory_length);
    memcpy(path + directory_length, name, sizeof(config_file_name));
}

void place_companions(const char* beside)
{
    uint16_t end = 0;
    for (uint16_t i = 0; beside[i] != 0; ++i) {
        if (beside[i] == '\\' || beside[i] == ':') {
            end = static_cast<uint16_t>(i + 1);
        }
    }
    path_beside(beside, end, config_file_name, state.file_path);
    path_beside(beside, end, new_copy_name, state.new_copy);
    path_beside(beside, end, old_copy_name, state.old_copy);
}

bool exists(const char* path)
{
    return platform::dos_get_attributes(path).ok();
}

// The save's steps are: write, commit and close the new copy, move the old
// file to its companion name, give the new copy the file's name, flush
// DOS's buffers, delete the old copy. So an old copy without the file
// means the cut fell between the two renames, when the new copy was
// complete: it takes the name (or, when it is gone, the old copy does).
// Any other companion is a leftover.
void settle_cut_off_save(const char* companion)
{
    place_companions(companion);
    if (!exists(state.file_path) && exists(state.old_copy) &&
        !platform::dos_rename(state.new_copy, state.file_path).ok()) {
        platform::dos_rename(state.old_copy, state.file_path);
    }
    platform::dos_delete(state.new_copy);
    platform::dos_delete(state.old_copy);
}

// A complete, closed file of header and table; nothing left on failure.
uint16_t write_new_copy()
{
    const DosResult created = platform::dos_create_new(state.new_copy, 0);
    if (!created.ok()) {
        // The companion is there only while another save is under way.
        return created.error == platform::dos_error::file_exists ? platform::dos_error::access_denied : created.error;
    }
    memcpy(state.header_buffer, header_text, header_text_size);
    memset(state.header_buffer + header_text_size, 0, header_size - header_text_size);
    uint16_t error = write_exactly(created.value, state.header_buffer, header_size);
    if (error == 0) {
        error = write_exactly(created.value, protocol_table, table_size);
    }
    if (error == 0) {
        // On the disk before any rename, whatever a disk cache would hold
        // back.
        platform::dos_commit(created.value);
    }
    const DosResult closed = platform::dos_close(created.value);
    if (error == 0) {
        error = closed.error;
    }
    if (error != 0) {
        platform::dos_delete(state.new_copy);
    }
    return error;
}

}  // namespace

void load_config()
{
    for (uint8_t slot = 0; slot < slot_count; ++slot) {
        reset_slot(slot);
    }
    current_protocol = protocol_table[0];
    config_path = config_file_name;
    state.found_file_unreadable = false;
    const char* const companions[] = {old_copy_name, new_copy_name};
    for (const char* companion : companions) {
        const char* found = process::find_on_path(companion);
        if (found != nullptr) {
            settle_cut_off_save(found);
        }
    }
    const char* found = process::find_on_path(config_file_name);
    if (found == nullptr) {
        return;
    }
    config_path = found;
    const DosResult opened = platform::dos_open(config_path, 0);
    if (!opened.ok()) {
        state.found_file_unreadable = true;
        return;
    }
    const bool accepted = read_exactly(opened.value, state.header_buffer, header_size) && header_matches() &&
                          read_exactly(opened.value, protocol_table, table_size);
    if (!accepted) {
        config_path = config_file_name;
    }
    platform::dos_close(opened.value);
}

void reset_slot(uint8_t slot)
{
    ProtocolRecord& record = protocol_table[slot];
    memset(&record, 0, sizeof record);
    memcpy(record.name, default_name, sizeof default_name);
    record.friendly = default_record.friendly;
    record.send.name_required = record.receive.name_required = default_record.send.name_required;
    record.send.global_allowed = record.receive.global_allowed = default_record.send.global_allowed;
}

uint16_t save_config()
{
    using platform::dos_error::access_denied;
    if (state.found_file_unreadable) {
        return access_denied;
    }
    // Where a plain create would be refused, the save is refused too.
    const DosResult attributes = platform::dos_get_attributes(config_path);
    constexpr uint16_t not_writable =
        platform::file_attribute::read_only | platform::file_attribute::volume | platform::file_attribute::directory;
    if (attributes.ok() && (attributes.value & not_writable) != 0) {
        return access_denied;
    }
    place_companions(config_path);
    uint16_t error = write_new_copy();
    if (error != 0) {
        return error;
    }
    const bool had_file = attributes.ok();
    if (had_file) {
        error = platform::dos_rename(config_path, state.old_copy).error;
    }
    if (error == 0) {
        error = platform::dos_rename(state.new_copy, config_path).error;
        if (error != 0 && had_file) {
            platform::dos_rename(state.old_copy, config_path);
        }
    }
    // The names on the disk before the old copy goes: a cache that writes
    // behind could otherwise write the delete first and lose both.
    platform::dos_flush_buffers();
    if (error != 0) {
        platform::dos_delete(state.new_copy);
    } else if (had_file) {
        platform::dos_delete(state.old_copy);
    }
    return error;
}

}  // namespace config
