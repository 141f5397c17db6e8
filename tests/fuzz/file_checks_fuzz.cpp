// Typed names and a folder of files into the upload and download checks and
// the picker, with any keys after them: whatever the keys, the check ends
// with every window closed, the screen and memory as before and no handle
// open; an upload that is accepted names one existing file and no pattern,
// and a name the picker gave was on the screen when the user took it.
//
// Input: the direction (bit 0: upload); the files, ';' between them, each
// made a DOS name in C:\ or one folder down ("A\B.TXT"); the typed name up
// to its NUL; then the keys, little-endian words. Every key is preceded by
// a snapshot of the screen.
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "screen/window.h"
#include "tests/fuzz/fuzz_pc.h"
#include "transfer/file_checks.h"
#include "transfer/file_picker.h"

namespace {

char typed_name[transfer::search_name_size + 1];
transfer::Direction direction = transfer::Direction::upload;
transfer::Check outcome = transfer::Check::abort;

std::string dos_part(const std::string& raw, size_t most)
{
    std::string s;
    for (const char c0 : raw) {
        const char c = static_cast<char>(c0 >= 'a' && c0 <= 'z' ? c0 - 32 : c0);
        if (((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') && s.size() < most) {
            s += c;
        }
    }
    return s;
}

// "dir\name.ext" as a DOS name one folder deep at most, or empty.
std::string dos_file(const std::string& raw)
{
    const size_t slash = raw.find('\\');
    const std::string folder = slash == std::string::npos ? "" : dos_part(raw.substr(0, slash), 8);
    const std::string rest = slash == std::string::npos ? raw : raw.substr(slash + 1);
    const size_t dot = rest.find('.');
    const std::string base = dos_part(rest.substr(0, dot), 8);
    const std::string extension = dot == std::string::npos ? "" : dos_part(rest.substr(dot + 1), 3);
    if (base.empty()) {
        return {};
    }
    const std::string name = extension.empty() ? base : base + "." + extension;
    return folder.empty() ? name : folder + "/" + name;
}

void run_check()
{
    outcome = transfer::check_file_name(direction, typed_name);
}

bool names_a_file(const char* dos_path)
{
    const platform::DosResult attributes = platform::dos_get_attributes(dos_path);
    return attributes.ok() && (attributes.value & platform::file_attribute::directory) == 0 &&
           (attributes.value & platform::file_attribute::volume) == 0;
}

// Whether `text` stands anywhere on a snapshot's screen.
bool on_screen(const std::string& dump, const std::string& text)
{
    std::string characters;
    for (size_t i = 0; i < 4000; i += 2) {
        characters += dump[i];
    }
    return characters.find(text) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    direction = (input.byte() & 1) != 0 ? transfer::Direction::upload : transfer::Direction::download;
    const std::string files = input.field(2000);
    const std::string name = input.field(transfer::search_name_size);
    std::vector<uint16_t> script;
    for (const uint16_t key : input.words()) {
        if (key != sim::snapshot_marker && script.size() < 400) {
            script.push_back(sim::snapshot_marker);
            script.push_back(key);
        }
    }
    int snapshots = static_cast<int>(script.size() / 2);
    for (int i = 0; i < 12; ++i) {
        script.push_back(sim::snapshot_marker);
        script.push_back(fuzz::esc_key);
        ++snapshots;
    }

    fuzz::fresh_pc();
    size_t from = 0;
    while (from < files.size()) {
        const size_t to = std::min(files.find(';', from), files.size());
        const std::string file = dos_file(files.substr(from, to - from));
        from = to + 1;
        if (!file.empty()) {
            // A name already taken by a file or a folder of the other kind is passed over.
            const std::filesystem::path host = fuzz::drive_c() + "/" + file;
            std::error_code taken;
            std::filesystem::create_directories(host.parent_path(), taken);
            if (!taken && !std::filesystem::is_directory(host)) {
                fuzz::write_file(file, "data");
            }
        }
    }
    memset(typed_name, 0, sizeof typed_name);
    memcpy(typed_name, name.data(), name.size());
    fuzz::fill_screen_pattern();
    const std::string before = fuzz::screen_bytes();
    const screen::WindowState state_before = screen::window_state;
    if (!fuzz::with_key_script(script, run_check)) {
        return 0;  // still asking after a dozen Esc: a question that needs its own answer
    }
    fuzz::check(fuzz::screen_bytes() == before, "the screen after the check");
    fuzz::check(memcmp(&screen::window_state, &state_before, sizeof state_before) == 0, "every window closed");
    fuzz::check(sim::allocated_blocks() == 0, "the list's memory given back");
    fuzz::check(sim::open_handles() == 0, "no file left open");
    fuzz::check(name == typed_name, "the typed name is left as typed");
    if (direction == transfer::Direction::download || outcome != transfer::Check::accept) {
        return 0;
    }
    const char* chosen = transfer::search_name;
    fuzz::check(strnlen(chosen, transfer::search_name_size) < transfer::search_name_size, "the name's end");
    fuzz::check(strpbrk(chosen, "*?") == nullptr, "an accepted name is no pattern", chosen);
    fuzz::check(names_a_file(chosen), "an accepted name names a file", chosen);
    if (strcmp(chosen, typed_name) != 0) {
        // Picked: the name stood on the screen when the last key was read.
        std::string picked = chosen;
        picked = picked.substr(picked.find_last_of("\\:") == std::string::npos ? 0 : picked.find_last_of("\\:") + 1);
        bool seen = false;
        for (int n = 1; n <= snapshots && !seen; ++n) {
            const std::string dump = fuzz::snapshot(n);
            seen = !dump.empty() && on_screen(dump, picked);
        }
        fuzz::check(seen, "a picked name was shown", chosen);
    }
    return 0;
}
