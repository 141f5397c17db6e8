// The simulated PC's drives and files: DOS drive letters over host folders,
// DOS paths on top of them, file handles and the file calls.
//
// Paths: an optional drive, then components separated by backslashes, each
// cut to 8.3 and upper-cased as DOS does. '/' is no separator here: it is
// refused like any other character DOS does not allow in a name, so a
// forward slash in the program's paths shows up as "path not found".
//
// A host name that DOS cannot hold shows as an 8.3 alias (dos_names.h),
// and names beginning with a dot are hidden files. A symbolic link is
// followed: its name stays in its folder, its data lies at its target, so
// that a file replaced by renames is replaced at the target and the link
// stays. Anything that is neither a file nor a directory (a FIFO, a socket,
// a device, a link that loops) is refused as "access denied" and never
// opened. The host calls beneath, and their failures, are host_calls.cpp's.
//
// The read-only attribute is the host owner-write bit, enforced here because
// the tests may run as root; hidden and system live in a table of our own.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/dos_names.h"
#include "platform/sim/host_calls.h"
#include "platform/sim/host_files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

namespace fs = std::filesystem;
namespace dos_error = platform::dos_error;
namespace file_attribute = platform::file_attribute;
using platform::DosResult;
using platform::FarPtr;
using sim::detail::Access;
using sim::detail::attributes_of;
using sim::detail::DosEntry;
using sim::detail::Drive;
using sim::detail::drive_count;
using sim::detail::drive_index;
using sim::detail::EntryKind;
using sim::detail::file_exists;
using sim::detail::files;
using sim::detail::Files;
using sim::detail::handle_count;
using sim::detail::host_read_only;
using sim::detail::host_size;
using sim::detail::HostPath;
using sim::detail::locate;
using sim::detail::NewMode;
using sim::detail::not_same_device;
using sim::detail::OpenFile;
using sim::detail::set_host_read_only;
using sim::detail::short_name;
using sim::detail::upper;

constexpr uint16_t invalid_handle = 0x06;
constexpr uint16_t invalid_access_code = 0x0C;
constexpr uint16_t invalid_drive = 0x0F;

constexpr uint16_t first_file_handle = 5;  // 0..4 are the standard devices
constexpr uint16_t standard_output_handle = 1;
constexpr size_t max_directory_text = 63;  // 47h's 64 bytes, NUL included

int checked_drive(char letter)
{
    const int index = drive_index(letter);
    if (index < 0) {
        sim::detail::fault("no such drive letter");
    }
    return index;
}

std::vector<std::string> split_directory(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string join_directory(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) {
            text += '\\';
        }
        text += part;
    }
    return text;
}

// A DOS path taken apart, not yet looked up on the host.
struct DosPath {
    uint16_t error = 0;
    int drive = 0;
    std::vector<std::string> directories;
    std::string name;  // "" when the path ends at a directory
};

DosPath parse_path(std::string_view text, bool pattern)
{
    Files& f = files();
    DosPath result;
    result.drive = f.current_drive;
    if (text.size() >= 2 && text[1] == ':') {
        result.drive = drive_index(text[0]);
        if (result.drive < 0) {
            result.error = dos_error::path_not_found;
            return result;
        }
        text.remove_prefix(2);
    }
    const Drive& drive = f.drives[static_cast<size_t>(result.drive)];
    if (!drive.mounted) {
        result.error = dos_error::path_not_found;
        return result;
    }
    if (!text.empty() && text[0] == '\\') {
        text.remove_prefix(1);
    } else {
        result.directories = split_directory(drive.current_directory);
    }

    std::string_view rest = text;
    std::string_view component;
    bool last = false;
    while (!last) {
        const size_t end = rest.find('\\');
        last = end == std::string_view::npos;
        component = rest.substr(0, end);
        rest = last ? std::string_view() : rest.substr(end + 1);
        // An empty last component (a trailing backslash) leaves the path at
        // a directory; "." stays where it is.
        const bool empty_inside = component.empty() && !last;
        const bool above_root = component == ".." && result.directories.empty();
        if (empty_inside || above_root) {
            result.error = dos_error::path_not_found;
            return result;
        }
        if (component == "..") {
            result.directories.pop_back();
        } else if (!component.empty() && component != ".") {
            std::string name;
            result.error = short_name(component, last, pattern, name);
            if (result.error != 0) {
                return result;
            }
            if (last) {
                result.name = name;
            } else {
                result.directories.push_back(name);
            }
        }
    }
    // A path ending in "." or ".." names that directory as an entry of its
    // parent, so that "SUB\." is SUB.
    if ((component == "." || component == "..") && !result.directories.empty()) {
        result.name = result.directories.back();
        result.directories.pop_back();
    }
    return result;
}

std::optional<sim::detail::DosEntry> find_on_host(const fs::path& folder, const std::string& dos_name)
{
    for (sim::detail::DosEntry& entry : sim::detail::dos_folder(folder)) {
        if (entry.name == dos_name) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

// A path that must name a file or directory entry; DOS refuses a path that
// ends in a backslash or at the root with "path not found".
HostPath locate_entry(const char* text)
{
    HostPath result = locate(text, false);
    if (result.error == 0 && result.name.empty()) {
        result.error = dos_error::path_not_found;
    }
    return result;
}

void set_hidden_system(const fs::path& path, uint16_t attributes)
{
    const uint16_t bits = attributes & (file_attribute::hidden | file_attribute::system);
    if (bits == 0) {
        files().hidden_system.erase(path.string());
    } else {
        files().hidden_system[path.string()] = bits;
    }
}

void release_space(int drive, uint64_t bytes)
{
    Drive& d = files().drives[static_cast<size_t>(drive)];
    if (d.space_limited) {
        d.free_bytes += bytes;
    }
}

OpenFile* open_file(uint16_t handle)
{
    // Beyond writes to standard output (dos_write takes those) the program
    // has no business with the console handles; a call on one is a fault
    // rather than a silent success.
    if (handle < first_file_handle) {
        sim::detail::fault("the standard handles 0..4 are not modelled beyond writes to 1");
    }
    if (handle >= handle_count || files().handles[handle].fd < 0) {
        return nullptr;
    }
    return &files().handles[handle];
}

std::optional<uint16_t> free_handle()
{
    for (uint16_t handle = first_file_handle; handle < handle_count; ++handle) {
        if (files().handles[handle].fd < 0) {
            return handle;
        }
    }
    return std::nullopt;
}

DosResult open_handle(uint16_t handle, const fs::path& path, int drive, Access access, int flags,
                      NewMode mode = NewMode::from_umask)
{
    const sim::detail::HostOpen opened = sim::detail::open_without_waiting(path, flags, mode);
    if (opened.error != 0) {
        return DosResult{0, opened.error};
    }
    files().handles[handle] = OpenFile{opened.fd, path, drive, access, 0, false};
    return DosResult{handle, 0};
}

// Where a file renamed away leaves its owner: its name in its folder.
std::string name_key(const HostPath& where)
{
    return (where.folder / where.name).string();
}

// 3Ch, 5Ah and 5Bh refuse what would make a directory or a volume label.
bool creatable_attributes(uint16_t attributes)
{
    return (attributes & (file_attribute::directory | file_attribute::volume)) == 0;
}

// `exclusive`: the host must not hold the entry yet (5Ah), so that two
// programs on one folder never get the same name.
DosResult create_at(uint16_t handle, const HostPath& where, uint16_t attributes, bool exclusive)
{
    const uint64_t old_size = where.exists ? host_size(where.path) : 0;
    const int flags = O_RDWR | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
    const NewMode mode = sim::detail::mode_for_new_file(name_key(where), exclusive);
    const DosResult result = open_handle(handle, where.path, where.drive, Access::read_write, flags, mode);
    if (!result.ok()) {
        return result;
    }
    if (!where.exists) {
        sim::detail::made_file(where.path, name_key(where), mode);
    }
    release_space(where.drive, old_size);
    files().handles[result.value].written = true;
    set_hidden_system(where.path, attributes);
    if ((attributes & file_attribute::read_only) != 0) {
        set_host_read_only(where.path, true);
    }
    return result;
}

// What every create checks first: the call's injected failure, the
// attributes, a free handle (its number as the value).
DosResult begin_create(uint8_t function, uint16_t attributes)
{
    if (const uint16_t error = sim::detail::enter_dos_call(function); error != 0) {
        return DosResult{0, error};
    }
    if (!creatable_attributes(attributes)) {
        return DosResult{0, dos_error::access_denied};
    }
    const std::optional<uint16_t> handle = free_handle();
    if (!handle) {
        return DosResult{0, dos_error::too_many_open_files};
    }
    return DosResult{*handle, 0};
}

// 3Ch makes the file or cuts it to nothing; 5Bh fails where it is there,
// and is exclusive on the host too, so that two programs on one folder
// never share the file.
DosResult create_file(uint8_t function, const char* path, uint16_t attributes)
{
    const DosResult handle = begin_create(function, attributes);
    if (!handle.ok()) {
        return handle;
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    const bool only_new = function == 0x5B;
    if (only_new && where.exists) {
        return DosResult{0, dos_error::file_exists};
    }
    if (where.is_directory || where.other || (where.exists && host_read_only(where.path))) {
        return DosResult{0, dos_error::access_denied};
    }
    return create_at(handle.value, where, attributes, only_new);
}

}  // namespace

namespace sim::detail {

Files& files()
{
    static Files instance;
    return instance;
}

HostPath locate(std::string_view text, bool pattern)
{
    const DosPath dos = parse_path(text, pattern);
    HostPath result;
    result.error = dos.error;
    result.drive = dos.drive;
    if (result.error != 0) {
        return result;
    }
    fs::path folder = files().drives[static_cast<size_t>(dos.drive)].host_root;
    for (const std::string& directory : dos.directories) {
        const std::optional<DosEntry> found = find_on_host(folder, directory);
        if (!found || found->kind != EntryKind::directory) {
            result.error = dos_error::path_not_found;
            return result;
        }
        folder = found->path;
    }
    result.folder = folder;
    result.root = dos.directories.empty();
    result.name = dos.name;
    if (dos.name.empty()) {
        result.path = folder;
        result.exists = true;
        result.is_directory = true;
        return result;
    }
    if (pattern) {
        return result;
    }
    const std::optional<DosEntry> found = find_on_host(folder, dos.name);
    if (!found) {
        result.path = folder / dos.name;
        return result;
    }
    result.path = found->path;
    result.exists = found->kind != EntryKind::missing;
    result.is_directory = found->kind == EntryKind::directory;
    result.other = found->kind == EntryKind::other;
    result.dot_file = found->dot_file;
    return result;
}

uint16_t attributes_of(const fs::path& path, bool is_directory, bool dot_file)
{
    uint16_t attributes = is_directory ? file_attribute::directory : file_attribute::archive;
    if (!is_directory && host_read_only(path)) {
        attributes |= file_attribute::read_only;
    }
    if (dot_file) {
        attributes |= file_attribute::hidden;
    }
    const auto found = files().hidden_system.find(path.string());
    if (found != files().hidden_system.end()) {
        attributes |= found->second;
    }
    return attributes;
}

bool drive_mounted(int index)
{
    return files().drives[static_cast<size_t>(index)].mounted;
}

void reset_files()
{
    for (OpenFile& open : files().handles) {
        if (open.fd >= 0) {
            ::close(open.fd);
        }
    }
    files() = Files{};
}

}  // namespace sim::detail

namespace sim {

void mount(char drive, const std::string& host_folder)
{
    const int index = checked_drive(drive);
    std::error_code ec;
    if (!fs::is_directory(host_folder, ec)) {
        detail::fault("mount: the host folder does not exist");
    }
    fs::path root = fs::absolute(host_folder, ec).lexically_normal();
    if (!root.has_filename()) {
        root = root.parent_path();
    }
    Drive& d = files().drives[static_cast<size_t>(index)];
    d = Drive{};
    d.mounted = true;
    d.host_root = root;
}

const std::string& standard_output()
{
    return files().standard_output;
}

void set_current_drive(char drive)
{
    files().current_drive = checked_drive(drive);
}

void set_current_directory(char drive, std::string_view directory)
{
    const int index = checked_drive(drive);
    if (!files().drives[static_cast<size_t>(index)].mounted) {
        detail::fault("set_current_directory: the drive is not mounted");
    }
    while (!directory.empty() && directory.front() == '\\') {
        directory.remove_prefix(1);
    }
    while (!directory.empty() && directory.back() == '\\') {
        directory.remove_suffix(1);
    }
    std::string text = std::string(1, static_cast<char>('A' + index)) + ":\\";
    if (!directory.empty()) {
        text += directory;
        text += '\\';
    }
    const DosPath dos = parse_path(text, false);
    if (dos.error != 0 || locate(text, false).error != 0) {
        detail::fault("set_current_directory: no such directory on the drive");
    }
    files().drives[static_cast<size_t>(index)].current_directory = join_directory(dos.directories);
}

void set_free_bytes(char drive, uint32_t bytes)
{
    Drive& d = files().drives[static_cast<size_t>(checked_drive(drive))];
    d.space_limited = true;
    d.free_bytes = bytes;
}

void fail_opens_of(std::string_view dos_path, uint16_t error)
{
    if (error == 0) {
        files().failing_opens.erase(upper(dos_path));
    } else {
        files().failing_opens[upper(dos_path)] = error;
    }
}

int open_handles()
{
    int count = 0;
    for (const OpenFile& open : files().handles) {
        if (open.fd >= 0) {
            ++count;
        }
    }
    return count;
}

}  // namespace sim

namespace platform {

DosResult dos_create(const char* path, uint16_t attributes)
{
    return create_file(0x3C, path, attributes);
}

DosResult dos_create_new(const char* path, uint16_t attributes)
{
    return create_file(0x5B, path, attributes);
}

DosResult dos_open(const char* path, uint8_t access_mode)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x3D); error != 0) {
        return DosResult{0, error};
    }
    const auto failing = files().failing_opens.find(upper(path));
    if (failing != files().failing_opens.end()) {
        return DosResult{0, failing->second};
    }
    // The sharing and inheritance bits do not matter without SHARE.
    const uint8_t mode = access_mode & 0x07;
    if (mode > 2) {
        return DosResult{0, invalid_access_code};
    }
    const std::optional<uint16_t> handle = free_handle();
    if (!handle) {
        return DosResult{0, dos_error::too_many_open_files};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (!where.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    if (where.is_directory || where.other || (mode != 0 && host_read_only(where.path))) {
        return DosResult{0, dos_error::access_denied};
    }
    const Access access = mode == 0 ? Access::read : mode == 1 ? Access::write : Access::read_write;
    return open_handle(*handle, where.path, where.drive, access, mode == 0 ? O_RDONLY : O_RDWR);
}

DosResult dos_close(uint16_t handle)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x3E); error != 0) {
        return DosResult{0, error};
    }
    OpenFile* open = open_file(handle);
    if (open == nullptr) {
        return DosResult{0, invalid_handle};
    }
    const uint16_t error = sim::detail::flush_and_close(open->fd, open->written);
    *open = OpenFile{};
    return DosResult{0, error};
}

DosResult dos_read(uint16_t handle, void* buffer, uint16_t count)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x3F); error != 0) {
        return DosResult{0, error};
    }
    OpenFile* open = open_file(handle);
    if (open == nullptr) {
        return DosResult{0, invalid_handle};
    }
    if (open->access == Access::write) {
        return DosResult{0, dos_error::access_denied};
    }
    const DosResult got = sim::detail::read_at(open->fd, buffer, count, open->position);
    open->position += got.value;
    return got;
}

DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x40); error != 0) {
        return DosResult{0, error};
    }
    if (handle == standard_output_handle) {
        files().standard_output.append(static_cast<const char*>(buffer), count);
        return DosResult{count, 0};
    }
    OpenFile* open = open_file(handle);
    if (open == nullptr) {
        return DosResult{0, invalid_handle};
    }
    if (open->access == Access::read) {
        return DosResult{0, dos_error::access_denied};
    }
    Drive& drive = files().drives[static_cast<size_t>(open->drive)];
    const uint64_t size = sim::detail::size_of_open(open->fd);
    open->written = true;
    if (count == 0) {
        if (open->position < size) {
            if (ftruncate(open->fd, static_cast<off_t>(open->position)) != 0) {
                return DosResult{0, sim::detail::write_fault};
            }
            release_space(open->drive, size - open->position);
        }
        return DosResult{};
    }
    uint64_t fits = count;
    if (drive.space_limited) {
        const uint64_t limit = size + drive.free_bytes;
        const uint64_t end = open->position + count;
        if (end > limit) {
            fits = limit > open->position ? limit - open->position : 0;
        }
    }
    const sim::detail::HostWrite wrote = sim::detail::write_at(open->fd, buffer, fits, open->position);
    open->position += wrote.written;
    if (drive.space_limited && open->position > size) {
        drive.free_bytes -= std::min(drive.free_bytes, open->position - size);
    }
    if (wrote.error != 0) {
        return DosResult{0, wrote.error};
    }
    return DosResult{static_cast<uint16_t>(wrote.written), 0};
}

DosResult dos_delete(const char* path)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x41); error != 0) {
        return DosResult{0, error};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (!where.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    if (where.is_directory || where.other || host_read_only(where.path)) {
        return DosResult{0, dos_error::access_denied};
    }
    const uint64_t size = host_size(where.path);
    if (!sim::detail::remove_entry(where.path)) {
        return DosResult{0, dos_error::access_denied};
    }
    release_space(where.drive, size);
    files().hidden_system.erase(where.path.string());
    sim::detail::forget_made_file(where.path);
    return DosResult{};
}

DosResult dos_get_attributes(const char* path)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x43); error != 0) {
        return DosResult{0, error};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (!where.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    if (where.other) {
        return DosResult{0, dos_error::access_denied};
    }
    return DosResult{attributes_of(where.path, where.is_directory, where.dot_file), 0};
}

DosResult dos_set_attributes(const char* path, uint16_t attributes)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x43); error != 0) {
        return DosResult{0, error};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (!where.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    if (where.other) {
        return DosResult{0, dos_error::access_denied};
    }
    uint16_t settable =
        file_attribute::read_only | file_attribute::hidden | file_attribute::system | file_attribute::archive;
    if (where.is_directory) {
        settable |= file_attribute::directory;
    }
    if ((attributes & ~settable) != 0) {
        return DosResult{0, dos_error::access_denied};
    }
    if (!where.is_directory) {
        set_host_read_only(where.path, (attributes & file_attribute::read_only) != 0);
    }
    set_hidden_system(where.path, attributes);
    return DosResult{};
}

DosResult dos_rename(const char* from, const char* to)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x56); error != 0) {
        return DosResult{0, error};
    }
    const HostPath source = locate_entry(from);
    if (source.error != 0) {
        return DosResult{0, source.error};
    }
    const HostPath target = locate_entry(to);
    if (target.error == 0 && target.drive != source.drive) {
        return DosResult{0, not_same_device};
    }
    if (!source.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    if (target.error != 0) {
        return DosResult{0, target.error};
    }
    if (source.is_directory || source.other || target.exists) {
        return DosResult{0, dos_error::access_denied};
    }
    // Linked names are renamed at their targets, which may lie elsewhere.
    const uint16_t error =
        sim::detail::rename_keeping_owners(source.path, name_key(source), target.path, name_key(target));
    if (error != 0) {
        return DosResult{0, error};
    }
    Files& f = files();
    const auto hidden = f.hidden_system.find(source.path.string());
    if (hidden != f.hidden_system.end()) {
        const uint16_t bits = hidden->second;
        f.hidden_system.erase(hidden);
        f.hidden_system[target.path.string()] = bits;
    }
    for (OpenFile& open : f.handles) {
        if (open.fd >= 0 && open.host_path == source.path) {
            open.host_path = target.path;
        }
    }
    return DosResult{};
}

// A failed commit leaves the file's buffers to be written by its close.
void dos_commit(uint16_t handle)
{
    if (sim::detail::enter_dos_call(0x68) != 0) {
        return;
    }
    OpenFile* open = open_file(handle);
    if (open != nullptr && open->written && sim::detail::write_to_disk(open->fd) == 0) {
        open->written = false;
    }
}

void dos_flush_buffers()
{
    sim::detail::enter_dos_call(0x0D);
    sim::detail::flush_folders();
}

DosResult dos_create_unique(char* directory, uint16_t attributes)
{
    const DosResult handle = begin_create(0x5A, attributes);
    if (!handle.ok()) {
        return handle;
    }
    // DOS wants the path to end in a backslash; like DOSBox, add one when it
    // does not, except after a bare drive.
    size_t name_at = strlen(directory);
    const bool bare_drive = name_at == 2 && directory[1] == ':';
    std::string folder_text(directory);
    bool add_backslash = false;
    if (name_at > 0 && !bare_drive && directory[name_at - 1] != '\\') {
        folder_text += '\\';
        add_backslash = true;
    }
    const HostPath folder = locate(folder_text, false);
    if (folder.error != 0) {
        return DosResult{0, folder.error};
    }
    Files& f = files();
    for (unsigned tries = 0; tries < 0x10000; ++tries) {
        ++f.unique_names;
        char name[9] = {};
        snprintf(name, sizeof name, "%08X", static_cast<unsigned>(f.unique_names));
        if (find_on_host(folder.folder, name)) {
            continue;
        }
        HostPath where = folder;
        where.name = name;
        where.path = folder.folder / name;
        where.exists = false;
        where.is_directory = false;
        const DosResult result = create_at(handle.value, where, attributes, true);
        if (result.error == file_exists) {
            continue;  // another program took the name since we looked
        }
        if (result.ok()) {
            if (add_backslash) {
                directory[name_at] = '\\';
                ++name_at;
            }
            memcpy(directory + name_at, name, sizeof name);
        }
        return result;
    }
    return DosResult{0, dos_error::access_denied};
}

uint8_t dos_current_drive()
{
    sim::detail::enter_dos_call(0x19);
    return static_cast<uint8_t>(files().current_drive);
}

DosResult dos_current_directory(uint8_t drive, char* buffer)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x47); error != 0) {
        return DosResult{0, error};
    }
    const int index = drive == 0 ? files().current_drive : drive - 1;
    if (index >= drive_count || !files().drives[static_cast<size_t>(index)].mounted) {
        return DosResult{0, invalid_drive};
    }
    const std::string& text = files().drives[static_cast<size_t>(index)].current_directory;
    const size_t length = std::min(text.size(), max_directory_text);
    memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return DosResult{};
}

}  // namespace platform
