// Names, PATH, the current directory and the environment block into
// get_env, find_on_path and full_path_name, each against a reference: the
// value found is the first entry's that starts with NAME=, the path found
// is the first candidate that opens (no handle left open), and the full
// path is the reference join with . and .. resolved, in upper case, cut
// to 79 characters when too long (a trailing backslash counted before it
// goes), the result untouched on a refusal. The
// block ends right below the program's data segment, where the sim stops a
// read that runs past the block.
//
// Input: environment entries up to an empty one; the name to look up; the
// current directory of C: and the folders that hold the file searched
// (';' between them), both made DOS names; the file's name (made a DOS
// name, BRINDEXT.DAT when empty); the name for full_path_name.
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "process/environment.h"
#include "process/process.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

using platform::FarPtr;

constexpr uint32_t block_end = 0xF0000;  // the program's data segment begins here
constexpr size_t block_most = 4096;

char env_name[256];
char file_name[16];
char full_name[256];
char result[process::full_path_size];

// A DOS name from any bytes: up to 8 letters or digits, an optional
// extension of up to 3; empty when nothing is left.
std::string dos_name(const std::string& raw)
{
    std::string base;
    std::string extension;
    bool in_extension = false;
    for (const char c0 : raw) {
        const char c = static_cast<char>(c0 >= 'a' && c0 <= 'z' ? c0 - 32 : c0);
        if (c == '.' && !base.empty()) {
            in_extension = true;
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            std::string& part = in_extension ? extension : base;
            if (part.size() < (in_extension ? 3u : 8u)) {
                part += c;
            }
        }
    }
    // A device's name is no folder or file on DOS: the sim shows such a host
    // folder under an alias, so the harness leaves the part out.
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"}) {
        if (base == device) {
            return "";
        }
    }
    return extension.empty() ? base : base + "." + extension;
}

// A directory below C:\ from `raw` ("A\B"), at most 63 characters.
std::string dos_directory(const std::string& raw)
{
    std::string directory;
    size_t from = 0;
    while (from <= raw.size()) {
        const size_t to = std::min(raw.find('\\', from), raw.size());
        const std::string part = dos_name(raw.substr(from, to - from));
        from = to + 1;
        if (part.empty() || part.find('.') != std::string::npos) {
            continue;
        }
        const std::string longer = directory.empty() ? part : directory + "\\" + part;
        if (longer.size() > 63) {
            break;
        }
        directory = longer;
    }
    return directory;
}

// False when a file already has the name of one of its folders.
bool make_host_directory(const std::string& directory)
{
    std::string host = directory;
    for (char& c : host) {
        c = c == '\\' ? '/' : c;
    }
    std::error_code taken;
    std::filesystem::create_directories(fuzz::drive_c() + "/" + host, taken);
    return !taken;
}

// The block as DOS builds it: entries, each ended by NUL, then one more NUL.
// A first entry pads it to whole paragraphs so that it ends at block_end.
std::vector<std::string> place_block(std::vector<std::string> entries)
{
    size_t size = 1;
    for (const std::string& e : entries) {
        size += e.size() + 1;
    }
    const size_t pad = (16 - (size + 3) % 16) % 16;  // "~=" + pad + NUL
    entries.insert(entries.begin(), "~=" + std::string(pad, '-'));
    size += pad + 3;
    uint8_t* block = sim::memory() + block_end - size;
    size_t at = 0;
    for (const std::string& e : entries) {
        memcpy(block + at, e.data(), e.size());
        at += e.size();
        block[at++] = 0;
    }
    block[at] = 0;
    process::environment_segment = static_cast<uint16_t>((block_end - size) / 16);
    return entries;
}

FarPtr reference_env(const std::vector<std::string>& entries, const std::string& name)
{
    if (name.empty()) {
        return FarPtr{};
    }
    uint16_t offset = 0;
    for (const std::string& e : entries) {
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
            return FarPtr{static_cast<uint16_t>(offset + name.size() + 1), process::environment_segment};
        }
        offset = static_cast<uint16_t>(offset + e.size() + 1);
    }
    return FarPtr{};
}

bool opens(const std::string& path)
{
    const platform::DosResult opened = platform::dos_open(path.c_str(), 0);
    if (opened.ok()) {
        platform::dos_close(opened.value);
    }
    return opened.ok();
}

std::string reference_find(const std::vector<std::string>& entries, const std::string& name)
{
    if (opens(name)) {
        return name;
    }
    const FarPtr path = reference_env(entries, "PATH");
    if (path.is_null()) {
        return {};
    }
    const std::string value(reinterpret_cast<const char*>(sim::memory() + path.segment * 16 + path.offset));
    size_t from = 0;
    while (from <= value.size()) {
        const size_t to = std::min(value.find(';', from), value.size());
        const std::string entry = value.substr(from, to - from);
        from = to + 1;
        if (entry.empty()) {
            return {};
        }
        const bool separator = entry.back() != '\\' && entry.back() != ':';
        const std::string candidate = entry + (separator ? "\\" : "") + name;
        if (candidate.size() < process::full_path_size && opens(candidate)) {
            return candidate;
        }
    }
    return {};
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// full_path_name's answer with C: the only drive, `current` its directory.
process::FullPath reference_full_path(const std::string& name, const std::string& current, std::string& path)
{
    const bool has_drive = !name.empty() && name.size() > 1 && name[1] == ':';
    const char letter = static_cast<char>((has_drive ? name[0] : 'C') & ~0x20);
    if (letter != 'C') {
        return process::FullPath::unusable;  // no other drive: 47h refuses it
    }
    const std::string rest = has_drive ? name.substr(2) : name;
    std::string work = "C:\\" + current;
    if (!rest.empty() && rest[0] == '\\') {
        work = "C:";
    } else if (work.back() != '\\') {
        work += '\\';
    }
    if (work.size() + rest.size() + 1 > 149) {
        return process::FullPath::unusable;
    }
    for (const char c : rest) {
        work += upper(c);
    }
    std::vector<std::string> parts;
    size_t from = 3;
    while (from <= work.size()) {
        const size_t to = std::min(work.find('\\', from), work.size());
        const std::string part = work.substr(from, to - from);
        from = to + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        if (part[0] == '.') {
            return process::FullPath::bad_dot;
        }
        parts.push_back(part);
    }
    path = "C:\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        path += (i == 0 ? "" : "\\") + parts[i];
    }
    // The length is checked before a trailing backslash goes: one left by
    // "\\", "\\." or "\\.." at the end counts.
    const std::string last = work.substr(work.find_last_of('\\') + 1);
    const bool trailing = !parts.empty() && (last.empty() || last == "." || last == "..");
    if (path.size() + (trailing ? 1 : 0) >= process::full_path_size) {
        path = (path + (trailing ? "\\" : "")).substr(0, process::full_path_size - 1);
        return process::FullPath::too_long;
    }
    return process::FullPath::ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    std::vector<std::string> entries;
    size_t block_size = 1;
    for (std::string e = input.field(block_most); !e.empty(); e = input.field(block_most)) {
        if (block_size + e.size() + 1 + 18 > block_most) {
            break;
        }
        block_size += e.size() + 1;
        entries.push_back(e);
    }
    const std::string name = input.field(sizeof env_name - 1);
    const std::string current = dos_directory(input.field(200));
    const std::string places = input.field(400);
    std::string searched = dos_name(input.field(40));
    if (searched.empty()) {
        searched = "BRINDEXT.DAT";
    }
    const std::string full = input.field(sizeof full_name - 1);

    fuzz::fresh_pc(false);
    make_host_directory(current);
    sim::set_current_directory('C', current);
    size_t from = 0;
    while (from <= places.size()) {
        const size_t to = std::min(places.find(';', from), places.size());
        const std::string directory = dos_directory(places.substr(from, to - from));
        from = to + 1;
        if (!make_host_directory(directory)) {
            continue;
        }
        const std::string folder = directory.empty() ? "" : directory + "\\";
        std::string host = folder;
        for (char& c : host) {
            c = c == '\\' ? '/' : c;
        }
        fuzz::write_file(host + searched, "found");
    }
    entries = place_block(entries);

    strcpy(env_name, name.c_str());
    const FarPtr value = process::get_env(env_name);
    const FarPtr expected = reference_env(entries, name);
    fuzz::check(value == expected, "get_env", name);

    strcpy(file_name, searched.c_str());
    const char* found = process::find_on_path(file_name);
    const std::string wanted = reference_find(entries, searched);
    fuzz::check(found == nullptr ? wanted.empty() : wanted == found, "find_on_path",
                (found == nullptr ? std::string("(none)") : std::string(found)) + " for " + wanted);
    fuzz::check(sim::open_handles() == 0, "find_on_path closes what it opens");

    strcpy(full_name, full.c_str());
    memset(result, '#', sizeof result - 1);
    result[sizeof result - 1] = 0;
    const std::string untouched = result;
    std::string path;
    const process::FullPath status = process::full_path_name(full_name, result);
    const process::FullPath expected_status = reference_full_path(full, current, path);
    fuzz::check(status == expected_status, "full_path_name's status",
                full + " -> " + std::to_string(static_cast<int>(status)));
    if (status == process::FullPath::ok || status == process::FullPath::too_long) {
        fuzz::check(path == result, "full_path_name", std::string(result) + " for " + path);
    } else {
        fuzz::check(untouched == result, "full_path_name leaves the result on a refusal");
    }
    return 0;
}
