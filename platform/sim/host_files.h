// Shared by the simulated PC's file calls and its find area: the drives over
// host folders, the open handles and the find state, and DOS paths looked up
// on the host. Not for tests or program code.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <array>
#include <filesystem>
#include <map>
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
    FILE* file = nullptr;
    std::filesystem::path host_path;
    int drive = 0;
    Access access = Access::read;
    uint64_t position = 0;
};

struct SearchedFolder {
    std::filesystem::path folder;
    bool root = false;
};

struct Files {
    std::array<Drive, drive_count> drives{};
    int current_drive = default_drive;
    platform::FarPtr dta{0x80, sim::psp_segment};
    std::array<OpenFile, handle_count> handles{};
    std::map<std::string, uint16_t> hidden_system;  // by host path
    std::map<std::string, uint16_t> failing_opens;  // by upper-case DOS path
    std::vector<SearchedFolder> searched_folders;
    uint32_t unique_names = 0;
    std::string standard_output;  // what went to handle 1
};

Files& files();

// A DOS path looked up on the host.
struct HostPath {
    uint16_t error = 0;
    int drive = 0;
    std::filesystem::path folder;  // the host folder that holds, or would hold, the entry
    bool root = false;
    std::string name;  // DOS name, "" when the path names a directory itself
    std::filesystem::path path;  // the entry; folder/name when it does not exist
    bool exists = false;
    bool is_directory = false;
};

// Parses `text` (a DOS path; with `pattern`, wildcards in its last
// component) and finds it on the host.
HostPath locate(std::string_view text, bool pattern);
uint16_t attributes_of(const std::filesystem::path& path, bool is_directory);
uint64_t host_size(const std::filesystem::path& path);
bool drive_mounted(int index);

}  // namespace sim::detail
