// The simulated PC's drives and files: DOS drive letters over host folders,
// DOS path rules on top of them, file handles, the find area and 29h.
//
// Paths: an optional drive, then components separated by backslashes, each
// cut to 8.3 and upper-cased as DOS does. '/' is no separator here: it is
// refused like any other character DOS does not allow in a name, so a
// forward slash in the program's paths shows up as "path not found".
//
// Host folders hold upper-case 8.3 names; other host names are invisible.
// The read-only attribute is the host owner-write bit, enforced here because
// the tests may run as root; hidden and system live in a table of our own.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

namespace fs = std::filesystem;
namespace dos_error = platform::dos_error;
namespace file_attribute = platform::file_attribute;
using platform::DosResult;
using platform::FarPtr;

constexpr uint16_t invalid_handle = 0x06;
constexpr uint16_t invalid_access_code = 0x0C;
constexpr uint16_t invalid_drive = 0x0F;
constexpr uint16_t not_same_device = 0x11;

constexpr int drive_count = 26;
constexpr int default_drive = 2;  // C:
constexpr uint16_t first_file_handle = 5;  // 0..4 are the standard devices
constexpr uint16_t handle_count = 20;
constexpr size_t max_directory_text = 63;  // 47h's 64 bytes, NUL included

// The find area (DTA) of 4Eh/4Fh. DOS keeps its search state in the first 21
// reserved bytes; so do we, so that a program may keep several searches in
// several areas, as on DOS.
constexpr size_t find_area_size = 43;
constexpr size_t search_drive_at = 0;        // 1 = A
constexpr size_t search_pattern_at = 1;      // 11 bytes, FCB form
constexpr size_t search_attributes_at = 12;
constexpr size_t search_next_entry_at = 13;  // word
constexpr size_t search_folder_at = 15;      // word: searched_folders index + 1
constexpr size_t found_attributes_at = 21;
constexpr size_t found_time_at = 22;
constexpr size_t found_date_at = 24;
constexpr size_t found_size_at = 26;
constexpr size_t found_name_at = 30;
constexpr size_t found_name_size = 13;

enum class Access { read, write, read_write };

struct Drive {
    bool mounted = false;
    fs::path host_root;
    std::string current_directory;  // "COMM\SUB", "" for the root
    bool space_limited = false;
    uint64_t free_bytes = 0;
};

struct OpenFile {
    FILE* file = nullptr;
    fs::path host_path;
    int drive = 0;
    Access access = Access::read;
    uint64_t position = 0;
};

struct SearchedFolder {
    fs::path folder;
    bool root = false;
};

struct Files {
    std::array<Drive, drive_count> drives{};
    int current_drive = default_drive;
    FarPtr dta{0x80, sim::psp_segment};
    std::array<OpenFile, handle_count> handles{};
    std::map<std::string, uint16_t> hidden_system;  // by host path
    std::map<std::string, uint16_t> failing_opens;  // by upper-case DOS path
    std::vector<SearchedFolder> searched_folders;
    uint32_t unique_names = 0;
};

Files& files()
{
    static Files instance;
    return instance;
}

char upper(char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return c;
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = upper(c);
    }
    return result;
}

// 0 for A, -1 for anything that is no drive letter.
int drive_index(char letter)
{
    const char u = upper(letter);
    if (u < 'A' || u > 'Z') {
        return -1;
    }
    return u - 'A';
}

int checked_drive(char letter)
{
    const int index = drive_index(letter);
    if (index < 0) {
        sim::detail::fault("no such drive letter");
    }
    return index;
}

bool is_wildcard(char c)
{
    return c == '?' || c == '*';
}

bool refused_in_names(char c)
{
    if (static_cast<unsigned char>(c) < 0x20) {
        return true;
    }
    return std::string_view("\"+,/:;<=>[\\]|").find(c) != std::string_view::npos;
}

void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

void put32(uint8_t* at, uint32_t value)
{
    put16(at, static_cast<uint16_t>(value & 0xFFFF));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

// One path component in DOS's 8.3 form: the name cut to 8 characters, the
// extension to 3. Wildcards name no one file: in the last component of a
// file call DOS reports the file as not found.
uint16_t short_name(std::string_view component, bool last, bool pattern, std::string& result)
{
    const size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string_view::npos) {
        return dos_error::path_not_found;
    }
    for (char c : component) {
        if (is_wildcard(c)) {
            if (!last) {
                return dos_error::path_not_found;
            }
            if (!pattern) {
                return dos_error::file_not_found;
            }
        } else if (refused_in_names(c)) {
            return dos_error::path_not_found;
        }
    }
    result = upper(base.substr(0, 8));
    if (!extension.empty()) {
        result += '.';
        result += upper(extension.substr(0, 3));
    }
    return 0;
}

// Whether a host name is one that DOS could see: already upper-case 8.3
// once upper-cased.
bool visible_to_dos(const std::string& host_name)
{
    std::string name;
    const std::string u = upper(host_name);
    return short_name(u, true, false, name) == 0 && name == u;
}

void fill_fcb_field(std::string& fcb, size_t start, size_t width, std::string_view text)
{
    for (size_t i = 0; i < width && i < text.size(); ++i) {
        if (text[i] == '*') {
            std::fill(fcb.begin() + static_cast<ptrdiff_t>(start + i),
                      fcb.begin() + static_cast<ptrdiff_t>(start + width), '?');
            return;
        }
        fcb[start + i] = text[i];
    }
}

// "FOO.TXT" as the 11 blank-padded bytes of a directory entry; '*' fills
// the rest of its part with '?', which is why "*" finds no "FOO.TXT".
std::string fcb_form(std::string_view name)
{
    std::string fcb(11, ' ');
    if (name == "." || name == "..") {
        fcb.replace(0, name.size(), name);
        return fcb;
    }
    const size_t dot = name.find('.');
    fill_fcb_field(fcb, 0, 8, name.substr(0, dot));
    if (dot != std::string_view::npos) {
        fill_fcb_field(fcb, 8, 3, name.substr(dot + 1));
    }
    return fcb;
}

bool fcb_matches(std::string_view pattern, std::string_view name)
{
    for (size_t i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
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

std::optional<fs::path> find_on_host(const fs::path& folder, const std::string& dos_name)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (upper(entry.path().filename().string()) == dos_name) {
            return entry.path();
        }
    }
    return std::nullopt;
}

bool host_is_directory(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool host_read_only(const fs::path& path)
{
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

uint64_t host_size(const fs::path& path)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// A DOS path looked up on the host.
struct HostPath {
    uint16_t error = 0;
    int drive = 0;
    fs::path folder;  // the host folder that holds, or would hold, the entry
    bool root = false;
    std::string name;  // DOS name, "" when the path names a directory itself
    fs::path path;     // the entry; folder/name when it does not exist
    bool exists = false;
    bool is_directory = false;
};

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
        const std::optional<fs::path> found = find_on_host(folder, directory);
        if (!found || !host_is_directory(*found)) {
            result.error = dos_error::path_not_found;
            return result;
        }
        folder = *found;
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
    const std::optional<fs::path> found = find_on_host(folder, dos.name);
    result.exists = found.has_value();
    result.path = found ? *found : folder / dos.name;
    result.is_directory = result.exists && host_is_directory(result.path);
    return result;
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

uint16_t attributes_of(const fs::path& path, bool is_directory)
{
    uint16_t attributes = is_directory ? file_attribute::directory : file_attribute::archive;
    if (!is_directory && host_read_only(path)) {
        attributes |= file_attribute::read_only;
    }
    const auto found = files().hidden_system.find(path.string());
    if (found != files().hidden_system.end()) {
        attributes |= found->second;
    }
    return attributes;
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

void set_host_read_only(const fs::path& path, bool read_only)
{
    std::error_code ec;
    if (read_only) {
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    } else {
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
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
    // The program has no business with the console handles; a call on one
    // is a fault rather than a silent success.
    if (handle < first_file_handle) {
        sim::detail::fault("the standard handles 0..4 are not modelled");
    }
    if (handle >= handle_count || files().handles[handle].file == nullptr) {
        return nullptr;
    }
    return &files().handles[handle];
}

std::optional<uint16_t> free_handle()
{
    for (uint16_t handle = first_file_handle; handle < handle_count; ++handle) {
        if (files().handles[handle].file == nullptr) {
            return handle;
        }
    }
    return std::nullopt;
}

uint64_t size_of(OpenFile& open)
{
    fseek(open.file, 0, SEEK_END);
    const long size = ftell(open.file);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

DosResult open_handle(uint16_t handle, const fs::path& path, int drive, Access access,
                      const char* mode)
{
    FILE* file = fopen(path.c_str(), mode);
    if (file == nullptr) {
        return DosResult{0, dos_error::access_denied};
    }
    files().handles[handle] = OpenFile{file, path, drive, access, 0};
    return DosResult{handle, 0};
}

// 3Ch and 5Ah refuse what would make a directory or a volume label.
bool creatable_attributes(uint16_t attributes)
{
    return (attributes & (file_attribute::directory | file_attribute::volume)) == 0;
}

DosResult create_at(uint16_t handle, const HostPath& where, uint16_t attributes)
{
    if (where.exists) {
        release_space(where.drive, host_size(where.path));
    }
    const DosResult result =
        open_handle(handle, where.path, where.drive, Access::read_write, "w+b");
    if (!result.ok()) {
        return result;
    }
    set_hidden_system(where.path, attributes);
    if ((attributes & file_attribute::read_only) != 0) {
        set_host_read_only(where.path, true);
    }
    return result;
}

// DOS's date and time words for a host file's modification time, local time
// as a DOS machine's clock would show it; before 1980 shows as 1980.
void put_time_stamp(uint8_t* area, const fs::path& path)
{
    uint16_t time = 0;
    uint16_t date = (1 << 5) | 1;
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (!ec) {
        const auto system = std::chrono::file_clock::to_sys(written);
        const time_t seconds = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
        const tm* local = localtime(&seconds);
        if (local != nullptr && local->tm_year >= 80 && local->tm_year < 80 + 128) {
            time = static_cast<uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) |
                                         (local->tm_sec / 2));
            date = static_cast<uint16_t>(((local->tm_year - 80) << 9) |
                                         ((local->tm_mon + 1) << 5) | local->tm_mday);
        }
    }
    put16(area + found_time_at, time);
    put16(area + found_date_at, date);
}

struct FolderEntry {
    std::string name;
    fs::path path;
    bool is_directory = false;
};

// What DOS would list for a folder: "." and ".." outside the root, then the
// host entries with DOS names, by name so that the order is the same on
// every host.
std::vector<FolderEntry> list_folder(const SearchedFolder& searched)
{
    std::vector<FolderEntry> entries;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(searched.folder, ec)) {
        const std::string name = entry.path().filename().string();
        const bool is_directory = entry.is_directory(ec);
        if (!visible_to_dos(name) || (!is_directory && !entry.is_regular_file(ec))) {
            continue;
        }
        entries.push_back(FolderEntry{upper(name), entry.path(), is_directory});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    if (!searched.root) {
        entries.insert(entries.begin(), FolderEntry{"..", searched.folder.parent_path(), true});
        entries.insert(entries.begin(), FolderEntry{".", searched.folder, true});
    }
    return entries;
}

bool attributes_match(uint16_t entry, uint8_t wanted)
{
    // Asked for exactly the volume label, DOS returns only that, and sim
    // drives have none.
    if (wanted == file_attribute::volume) {
        return false;
    }
    const uint16_t only_when_asked =
        file_attribute::hidden | file_attribute::system | file_attribute::directory;
    return (entry & only_when_asked & ~uint16_t{wanted}) == 0;
}

// Steps the search kept in the find area on to its next match.
bool find_match(uint8_t* area)
{
    const Files& f = files();
    const uint16_t folder_number = get16(area + search_folder_at);
    if (folder_number == 0 || folder_number > f.searched_folders.size()) {
        return false;
    }
    const std::vector<FolderEntry> entries = list_folder(f.searched_folders[folder_number - 1u]);
    const std::string_view pattern(reinterpret_cast<const char*>(area + search_pattern_at), 11);
    const uint8_t wanted = area[search_attributes_at];
    for (size_t i = get16(area + search_next_entry_at); i < entries.size(); ++i) {
        const FolderEntry& entry = entries[i];
        const uint16_t attributes = attributes_of(entry.path, entry.is_directory);
        if (!fcb_matches(pattern, fcb_form(entry.name)) || !attributes_match(attributes, wanted)) {
            continue;
        }
        put16(area + search_next_entry_at, static_cast<uint16_t>(i + 1));
        area[found_attributes_at] = static_cast<uint8_t>(attributes);
        put_time_stamp(area, entry.path);
        const uint64_t size = entry.is_directory ? 0 : host_size(entry.path);
        put32(area + found_size_at, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)));
        memset(area + found_name_at, 0, found_name_size);
        memcpy(area + found_name_at, entry.name.data(), entry.name.size());
        return true;
    }
    put16(area + search_next_entry_at,
          static_cast<uint16_t>(std::min<size_t>(entries.size(), 0xFFFF)));
    return false;
}

uint16_t searched_folder_number(const HostPath& where)
{
    std::vector<SearchedFolder>& folders = files().searched_folders;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].folder == where.folder) {
            return static_cast<uint16_t>(i + 1);
        }
    }
    if (folders.size() >= 0xFFFF) {
        sim::detail::fault("too many folders searched");
    }
    folders.push_back(SearchedFolder{where.folder, where.root});
    return static_cast<uint16_t>(folders.size());
}

bool is_29h_separator(char c)
{
    return std::string_view(":.;,=+ \t").find(c) != std::string_view::npos;
}

bool is_29h_terminator(char c)
{
    if (static_cast<unsigned char>(c) < 0x20 || is_29h_separator(c)) {
        return true;
    }
    return std::string_view("/\\\"[]<>|").find(c) != std::string_view::npos;
}

size_t skip_blanks(const char* text, size_t at)
{
    while (text[at] == ' ' || text[at] == '\t') {
        ++at;
    }
    return at;
}

// One blank-padded field of an FCB name; a field the text leaves out is
// blanked unless `keep_if_absent`. Characters beyond the field's width are
// stepped over, as DOS does.
size_t parse_fcb_field(const char* text, size_t at, uint8_t* field, size_t width,
                       bool keep_if_absent, bool& wildcards)
{
    if (is_29h_terminator(text[at])) {
        if (!keep_if_absent) {
            memset(field, ' ', width);
        }
        return at;
    }
    memset(field, ' ', width);
    size_t filled = 0;
    while (!is_29h_terminator(text[at])) {
        const char c = upper(text[at]);
        if (c == '*') {
            wildcards = true;
            memset(field + filled, '?', width - filled);
            filled = width;
        } else if (filled < width) {
            wildcards = wildcards || c == '?';
            field[filled] = static_cast<uint8_t>(c);
            ++filled;
        }
        ++at;
    }
    return at;
}

}  // namespace

namespace sim {

namespace detail {

void reset_files()
{
    for (OpenFile& open : files().handles) {
        if (open.file != nullptr) {
            fclose(open.file);
        }
    }
    files() = Files{};
}

}  // namespace detail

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
        if (open.file != nullptr) {
            ++count;
        }
    }
    return count;
}

}  // namespace sim

namespace platform {

DosResult dos_create(const char* path, uint16_t attributes)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x3C, error)) {
        return DosResult{0, error};
    }
    if (!creatable_attributes(attributes)) {
        return DosResult{0, dos_error::access_denied};
    }
    const std::optional<uint16_t> handle = free_handle();
    if (!handle) {
        return DosResult{0, dos_error::too_many_open_files};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (where.is_directory || (where.exists && host_read_only(where.path))) {
        return DosResult{0, dos_error::access_denied};
    }
    return create_at(*handle, where, attributes);
}

DosResult dos_open(const char* path, uint8_t access_mode)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x3D, error)) {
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
    if (where.is_directory || (mode != 0 && host_read_only(where.path))) {
        return DosResult{0, dos_error::access_denied};
    }
    const Access access = mode == 0 ? Access::read : mode == 1 ? Access::write : Access::read_write;
    return open_handle(*handle, where.path, where.drive, access, mode == 0 ? "rb" : "r+b");
}

DosResult dos_close(uint16_t handle)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x3E, error)) {
        return DosResult{0, error};
    }
    OpenFile* open = open_file(handle);
    if (open == nullptr) {
        return DosResult{0, invalid_handle};
    }
    fclose(open->file);
    *open = OpenFile{};
    return DosResult{};
}

DosResult dos_read(uint16_t handle, void* buffer, uint16_t count)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x3F, error)) {
        return DosResult{0, error};
    }
    OpenFile* open = open_file(handle);
    if (open == nullptr) {
        return DosResult{0, invalid_handle};
    }
    if (open->access == Access::write) {
        return DosResult{0, dos_error::access_denied};
    }
    if (count == 0) {
        return DosResult{};
    }
    fseek(open->file, static_cast<long>(open->position), SEEK_SET);
    const size_t got = fread(buffer, 1, count, open->file);
    open->position += got;
    return DosResult{static_cast<uint16_t>(got), 0};
}

DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x40, error)) {
        return DosResult{0, error};
    }
    OpenFile* open = open_file(handle);
    if (open == nullptr) {
        return DosResult{0, invalid_handle};
    }
    if (open->access == Access::read) {
        return DosResult{0, dos_error::access_denied};
    }
    Drive& drive = files().drives[static_cast<size_t>(open->drive)];
    const uint64_t size = size_of(*open);
    if (count == 0) {
        if (open->position < size) {
            fflush(open->file);
            std::error_code ec;
            fs::resize_file(open->host_path, open->position, ec);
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
    fseek(open->file, static_cast<long>(open->position), SEEK_SET);
    const size_t written = fits == 0 ? 0 : fwrite(buffer, 1, fits, open->file);
    fflush(open->file);
    open->position += written;
    if (drive.space_limited && open->position > size) {
        drive.free_bytes -= std::min(drive.free_bytes, open->position - size);
    }
    return DosResult{static_cast<uint16_t>(written), 0};
}

DosResult dos_delete(const char* path)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x41, error)) {
        return DosResult{0, error};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (!where.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    if (where.is_directory || host_read_only(where.path)) {
        return DosResult{0, dos_error::access_denied};
    }
    const uint64_t size = host_size(where.path);
    std::error_code ec;
    if (!fs::remove(where.path, ec)) {
        return DosResult{0, dos_error::access_denied};
    }
    release_space(where.drive, size);
    files().hidden_system.erase(where.path.string());
    return DosResult{};
}

DosResult dos_get_attributes(const char* path)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x43, error)) {
        return DosResult{0, error};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (!where.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    return DosResult{attributes_of(where.path, where.is_directory), 0};
}

DosResult dos_set_attributes(const char* path, uint16_t attributes)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x43, error)) {
        return DosResult{0, error};
    }
    const HostPath where = locate_entry(path);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (!where.exists) {
        return DosResult{0, dos_error::file_not_found};
    }
    uint16_t settable = file_attribute::read_only | file_attribute::hidden |
                        file_attribute::system | file_attribute::archive;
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
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x56, error)) {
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
    if (source.is_directory || target.exists) {
        return DosResult{0, dos_error::access_denied};
    }
    std::error_code ec;
    fs::rename(source.path, target.path, ec);
    if (ec) {
        return DosResult{0, dos_error::access_denied};
    }
    Files& f = files();
    const auto hidden = f.hidden_system.find(source.path.string());
    if (hidden != f.hidden_system.end()) {
        const uint16_t bits = hidden->second;
        f.hidden_system.erase(hidden);
        f.hidden_system[target.path.string()] = bits;
    }
    for (OpenFile& open : f.handles) {
        if (open.file != nullptr && open.host_path == source.path) {
            open.host_path = target.path;
        }
    }
    return DosResult{};
}

DosResult dos_create_unique(char* directory, uint16_t attributes)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x5A, error)) {
        return DosResult{0, error};
    }
    if (!creatable_attributes(attributes)) {
        return DosResult{0, dos_error::access_denied};
    }
    const std::optional<uint16_t> handle = free_handle();
    if (!handle) {
        return DosResult{0, dos_error::too_many_open_files};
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
        const DosResult result = create_at(*handle, where, attributes);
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

FarPtr dos_get_dta()
{
    uint16_t error = 0;
    sim::detail::injected_failure(0x2F, error);
    return files().dta;
}

void dos_set_dta(FarPtr area)
{
    uint16_t error = 0;
    sim::detail::injected_failure(0x1A, error);
    files().dta = area;
}

DosResult dos_find_first(const char* pattern, uint16_t attributes)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x4E, error)) {
        return DosResult{0, error};
    }
    const HostPath where = locate(pattern, true);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (where.name.empty()) {
        return DosResult{0, dos_error::path_not_found};
    }
    uint8_t* area = sim::detail::resolve(files().dta, find_area_size);
    memset(area, 0, found_attributes_at);
    area[search_drive_at] = static_cast<uint8_t>(where.drive + 1);
    memcpy(area + search_pattern_at, fcb_form(where.name).data(), 11);
    area[search_attributes_at] = static_cast<uint8_t>(attributes);
    put16(area + search_folder_at, searched_folder_number(where));
    if (!find_match(area)) {
        return DosResult{0, dos_error::no_more_files};
    }
    return DosResult{};
}

DosResult dos_find_next()
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x4F, error)) {
        return DosResult{0, error};
    }
    if (!find_match(sim::detail::resolve(files().dta, find_area_size))) {
        return DosResult{0, dos_error::no_more_files};
    }
    return DosResult{};
}

uint8_t dos_current_drive()
{
    uint16_t error = 0;
    sim::detail::injected_failure(0x19, error);
    return static_cast<uint8_t>(files().current_drive);
}

DosResult dos_current_directory(uint8_t drive, char* buffer)
{
    uint16_t error = 0;
    if (sim::detail::injected_failure(0x47, error)) {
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

ParseResult dos_parse_name(const char* text, uint8_t control, uint8_t* fcb)
{
    uint16_t error = 0;
    sim::detail::injected_failure(0x29, error);
    size_t at = 0;
    if ((control & 0x01) != 0) {
        at = skip_blanks(text, at);
        if (text[at] != ' ' && text[at] != '\t' && text[at] != '\0' && is_29h_separator(text[at])) {
            ++at;
        }
    }
    // DOS skips blanks whatever bit 0 says.
    at = skip_blanks(text, at);

    bool bad_drive = false;
    if (text[at] != '\0' && text[at + 1] == ':') {
        const int index = drive_index(text[at]);
        bad_drive = index < 0 || !files().drives[static_cast<size_t>(index)].mounted;
        fcb[0] = static_cast<uint8_t>(upper(text[at]) - 'A' + 1);
        at += 2;
    } else if ((control & 0x02) == 0) {
        fcb[0] = 0;
    }

    bool wildcards = false;
    at = parse_fcb_field(text, at, fcb + 1, 8, (control & 0x04) != 0, wildcards);
    if (text[at] == '.') {
        ++at;
        at = parse_fcb_field(text, at, fcb + 9, 3, (control & 0x08) != 0, wildcards);
    } else if ((control & 0x08) == 0) {
        memset(fcb + 9, ' ', 3);
    }

    ParseResult result;
    result.status = bad_drive ? 0xFF : wildcards ? 1 : 0;
    result.consumed = static_cast<uint16_t>(at);
    return result;
}

}  // namespace platform
