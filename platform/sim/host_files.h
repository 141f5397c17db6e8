// Shared by the simulated PC's file calls and its find area: the drives over
// host folders, the open handles and the find state, and DOS paths looked up
// on the host. Not for tests or program code.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace sim::detail {

constexpr int drive_count = 26;
constexpr int default_drive = 2;  // C:
constexpr uint16_t handle_count = 20;

enum class Access { read, write, read_write };

struct Drive {
    bool mounted = false;
    std::filesystem::path host_root;
    std::string current_directory;  // "COMM\SUB", "" for the root
    bool space_limited = false;
    uint64_t free_bytes = 0;
};

struct OpenFile {
    int fd = -1;
    std::filesystem::path host_path;
    int drive = 0;
    Access access = Access::read;
    uint64_t position = 0;
    bool written = false;  // close must see the data onto the host's disk
};

struct SearchedFolder {
    std::filesystem::path folder;
    bool root = false;
};

// What a host entry is once symbolic links are followed. DOS holds only
// files and directories: anything else is refused without being opened.
enum class EntryKind : uint8_t { missing, file, directory, other };

// One entry of a host folder as DOS sees it.
struct DosEntry {
    std::string name;            // the DOS name: the host name or its alias
    std::filesystem::path path;  // where the data lies: a link's target
    EntryKind kind = EntryKind::missing;
    bool dot_file = false;  // a host name that begins with a dot: hidden
};

// A search of 4Eh kept with the listing it steps through, so that each
// find-next costs the same however big the folder. The find area names its
// search by `id` and folder number.
struct Search {
    uint16_t id = 0;
    uint16_t folder_number = 0;
    std::vector<DosEntry> entries;
};
constexpr size_t kept_searches = 8;

struct HostFailure {
    sim::HostCall call = sim::HostCall::write;
    int error = 0;
    unsigned skip = 0;
};

// A file's owner, group and permissions on the host.
struct HostOwner {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

struct Files {
    std::array<Drive, drive_count> drives{};
    int current_drive = default_drive;
    platform::FarPtr dta{0x80, sim::psp_segment};
    std::array<OpenFile, handle_count> handles{};
    std::map<std::string, uint16_t> hidden_system;  // by host path
    std::map<std::string, uint16_t> failing_opens;  // by upper-case DOS path
    std::vector<SearchedFolder> searched_folders;
    std::deque<Search> searches;  // the newest last
    uint16_t last_search_id = 0;
    std::vector<HostFailure> host_failures;
    uint32_t unique_names = 0;
    // What a file renamed away left at its name, by host folder and DOS
    // name: a file made here that takes the name next gets it, so that a
    // save by renames replaces a file as the user had it.
    std::map<std::string, HostOwner> vacated_owners;
    // The files made here and not yet renamed, by host path: true while
    // one of 5Ah or 5Bh is owner-only, until a rename gives it its name's
    // owner or the umask's mode.
    std::map<std::string, bool> made_files;
    std::set<std::string> changed_folders;  // entries changed since 0Dh
    std::string standard_output;            // what went to handle 1
};

Files& files();

// A DOS path looked up on the host.
struct HostPath {
    uint16_t error = 0;
    int drive = 0;
    std::filesystem::path folder;  // the host folder that holds, or would hold, the entry
    bool root = false;
    std::string name;  // DOS name, "" when the path names a directory itself
    // The entry's data: folder/name when it does not exist, a symbolic
    // link's target (which need not exist) when the entry is one.
    std::filesystem::path path;
    bool exists = false;
    bool is_directory = false;
    bool other = false;  // exists, but is neither a file nor a directory
    bool dot_file = false;
};

// Parses `text` (a DOS path; with `pattern`, wildcards in its last
// component) and finds it on the host.
HostPath locate(std::string_view text, bool pattern);
// The entries of a host folder with their DOS names, sorted by name.
std::vector<DosEntry> dos_folder(const std::filesystem::path& folder);
uint16_t attributes_of(const std::filesystem::path& path, bool is_directory, bool dot_file);
uint64_t host_size(const std::filesystem::path& path);
bool drive_mounted(int index);

}  // namespace sim::detail
