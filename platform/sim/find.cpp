// The simulated PC's find area: 4Eh and 4Fh over host folders, and the DTA
// that holds each search.
#include <string.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/dos_names.h"
#include "platform/sim/host_files.h"
#include "platform/sim/sim_internal.h"

namespace {

namespace fs = std::filesystem;
namespace dos_error = platform::dos_error;
namespace file_attribute = platform::file_attribute;
using platform::DosResult;
using platform::FarPtr;
using sim::detail::files;

// The find area (DTA) of 4Eh/4Fh. DOS keeps its search state in the first 21
// reserved bytes; so do we, so that a program may keep several searches in
// several areas, as on DOS. The folder's listing is read once, by 4Eh, and
// kept with the search (host_files.h, Search).
constexpr size_t find_area_size = platform::find_area::size;
constexpr size_t search_drive_at = 0;    // 1 = A
constexpr size_t search_pattern_at = 1;  // 11 bytes, FCB form
constexpr size_t search_attributes_at = 12;
constexpr size_t search_next_entry_at = 13;  // word
constexpr size_t search_folder_at = 15;      // word: searched_folders index + 1
constexpr size_t search_id_at = 17;          // word: the kept Search
constexpr size_t found_attributes_at = platform::find_area::attributes_at;
constexpr size_t found_time_at = platform::find_area::time_at;
constexpr size_t found_date_at = platform::find_area::date_at;
constexpr size_t found_size_at = platform::find_area::file_size_at;
constexpr size_t found_name_at = platform::find_area::name_at;
constexpr size_t found_name_size = platform::find_area::name_size;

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
            time = static_cast<uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
            date = static_cast<uint16_t>(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
        }
    }
    put16(area + found_time_at, time);
    put16(area + found_date_at, date);
}

using sim::detail::DosEntry;
using sim::detail::EntryKind;
using sim::detail::Search;

// What DOS would list for a folder: "." and ".." outside the root, then the
// files and directories by DOS name, so that the order is the same on every
// host.
std::vector<DosEntry> list_folder(const sim::detail::SearchedFolder& searched)
{
    std::vector<DosEntry> entries;
    if (!searched.root) {
        entries.push_back(DosEntry{".", searched.folder, EntryKind::directory, false});
        entries.push_back(DosEntry{"..", searched.folder.parent_path(), EntryKind::directory, false});
    }
    for (DosEntry& entry : sim::detail::dos_folder(searched.folder)) {
        if (entry.kind == EntryKind::file || entry.kind == EntryKind::directory) {
            entries.push_back(std::move(entry));
        }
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
    const uint16_t only_when_asked = file_attribute::hidden | file_attribute::system | file_attribute::directory;
    return (entry & only_when_asked & ~uint16_t{wanted}) == 0;
}

// The listing of the search the find area names. A search pushed out of
// the kept ones by newer searches reads its folder again.
const Search& search_of(const uint8_t* area, uint16_t folder_number)
{
    sim::detail::Files& f = files();
    const uint16_t id = get16(area + search_id_at);
    for (const Search& search : f.searches) {
        if (search.id == id && search.folder_number == folder_number) {
            return search;
        }
    }
    if (f.searches.size() >= sim::detail::kept_searches) {
        f.searches.pop_front();
    }
    f.searches.push_back(Search{id, folder_number, list_folder(f.searched_folders[folder_number - 1u])});
    return f.searches.back();
}

// Steps the search kept in the find area on to its next match.
bool find_match(uint8_t* area)
{
    const uint16_t folder_number = get16(area + search_folder_at);
    if (folder_number == 0 || folder_number > files().searched_folders.size()) {
        return false;
    }
    const std::vector<DosEntry>& entries = search_of(area, folder_number).entries;
    const std::string_view pattern(reinterpret_cast<const char*>(area + search_pattern_at), 11);
    const uint8_t wanted = area[search_attributes_at];
    for (size_t i = get16(area + search_next_entry_at); i < entries.size(); ++i) {
        const DosEntry& entry = entries[i];
        const bool is_directory = entry.kind == EntryKind::directory;
        if (!sim::detail::fcb_matches(pattern, sim::detail::fcb_form(entry.name))) {
            continue;
        }
        const uint16_t attributes = sim::detail::attributes_of(entry.path, is_directory, entry.dot_file);
        if (!attributes_match(attributes, wanted)) {
            continue;
        }
        put16(area + search_next_entry_at, static_cast<uint16_t>(i + 1));
        area[found_attributes_at] = static_cast<uint8_t>(attributes);
        put_time_stamp(area, entry.path);
        const uint64_t size = is_directory ? 0 : sim::detail::host_size(entry.path);
        put32(area + found_size_at, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)));
        memset(area + found_name_at, 0, found_name_size);
        memcpy(area + found_name_at, entry.name.data(), entry.name.size());
        return true;
    }
    put16(area + search_next_entry_at, static_cast<uint16_t>(std::min<size_t>(entries.size(), 0xFFFF)));
    return false;
}

uint16_t searched_folder_number(const sim::detail::HostPath& where)
{
    std::vector<sim::detail::SearchedFolder>& folders = files().searched_folders;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].folder == where.folder) {
            return static_cast<uint16_t>(i + 1);
        }
    }
    if (folders.size() >= 0xFFFF) {
        sim::detail::fault("too many folders searched");
    }
    folders.push_back(sim::detail::SearchedFolder{where.folder, where.root});
    return static_cast<uint16_t>(folders.size());
}

// A new search: read and sort its folder once, and keep the listing under
// a number that the find area carries.
void start_search(uint8_t* area, uint16_t folder_number)
{
    sim::detail::Files& f = files();
    ++f.last_search_id;
    if (f.last_search_id == 0) {
        ++f.last_search_id;
    }
    put16(area + search_id_at, f.last_search_id);
    for (auto it = f.searches.begin(); it != f.searches.end(); ++it) {
        if (it->id == f.last_search_id) {
            f.searches.erase(it);
            break;
        }
    }
    search_of(area, folder_number);
}

}  // namespace

namespace platform {

FarPtr dos_get_dta()
{
    sim::detail::enter_dos_call(0x2F);
    return files().dta;
}

void dos_set_dta(FarPtr area)
{
    sim::detail::enter_dos_call(0x1A);
    files().dta = area;
}

DosResult dos_find_first(const char* pattern, uint16_t attributes)
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x4E); error != 0) {
        return DosResult{0, error};
    }
    const sim::detail::HostPath where = sim::detail::locate(pattern, true);
    if (where.error != 0) {
        return DosResult{0, where.error};
    }
    if (where.name.empty()) {
        return DosResult{0, dos_error::path_not_found};
    }
    uint8_t* area = sim::detail::resolve(files().dta, find_area_size);
    memset(area, 0, found_attributes_at);
    area[search_drive_at] = static_cast<uint8_t>(where.drive + 1);
    memcpy(area + search_pattern_at, sim::detail::fcb_form(where.name).data(), 11);
    area[search_attributes_at] = static_cast<uint8_t>(attributes);
    const uint16_t folder_number = searched_folder_number(where);
    put16(area + search_folder_at, folder_number);
    start_search(area, folder_number);
    if (!find_match(area)) {
        return DosResult{0, dos_error::no_more_files};
    }
    return DosResult{};
}

DosResult dos_find_next()
{
    if (const uint16_t error = sim::detail::enter_dos_call(0x4F); error != 0) {
        return DosResult{0, error};
    }
    if (!find_match(sim::detail::resolve(files().dta, find_area_size))) {
        return DosResult{0, dos_error::no_more_files};
    }
    return DosResult{};
}

}  // namespace platform
