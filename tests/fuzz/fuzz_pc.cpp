/*
 * Ties the simulated PC to two temporary host folders, one mounted as C: and one that takes the
 * screen dumps of a key script. A target calls fresh_pc first, since that empties both folders and
 * resets the sim; files, screen pattern and keys go in afterwards, and the body then runs until it
 * returns or the sim throws OutOfKeys. The folders are made once per process and shared by its
 * inputs.
 */
#include "tests/fuzz/fuzz_pc.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/config_file.h"
#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "process/process.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "transfer/host_link.h"

namespace fuzz {

namespace fs = std::filesystem;

std::string Input::field(size_t most)
{
    std::string s;
    while (at_ < size_) {
        const uint8_t c = data_[at_++];
        // Bytes past the limit are dropped but still consumed, so the next field starts in the
        // right place: with a limit of 3, "ABCDE", NUL, "F" gives "ABC" and leaves "F".
        if (c == 0) {
            break;
        }
        if (s.size() < most) {
            s += static_cast<char>(c);
        }
    }
    return s;
}

std::string Input::fixed(size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        s += static_cast<char>(byte());
    }
    return s;
}

std::vector<uint16_t> Input::words()
{
    std::vector<uint16_t> out;
    while (!empty()) {
        out.push_back(word());
    }
    return out;
}

void fail(const char* what, const std::string& detail)
{
    fprintf(stderr, "fuzz invariant broken: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    // No static destructor runs on abort, so the temporary folders stay on disk after a failure.
    abort();
}

const std::string& drive_c()
{
    static const std::string folder = [] {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/brindext-fuzz-XXXXXX";
        check(mkdtemp(pattern) != nullptr, "mkdtemp");
        return std::string(pattern);
    }();
    return folder;
}

namespace {

void empty_folder(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        // A folder without owner write permission could not be emptied by remove_all.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(entry.path());
    }
}

const std::string& dump_folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/brindext-fuzz-dumps-XXXXXX";
        check(mkdtemp(pattern) != nullptr, "mkdtemp");
        return std::string(pattern);
    }();
    return folder;
}

// Removes the folders when the process ends.
struct Cleanup {
    Cleanup()
    {
        // Creating both paths inside this constructor makes them outlive the Cleanup object, since
        // statics are destroyed in reverse order of completed construction; the destructor still
        // reads them.
        drive_c();
        dump_folder();
    }
    ~Cleanup()
    {
        // The error_code overloads keep a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(drive_c(), ignored);
        fs::remove_all(dump_folder(), ignored);
    }
};

// A run cut short while the program waits for a key leaves its windows
// open; they are closed while the sim still holds them, so that the next
// input starts with none, as a program that DOS loads does.
bool run_to_the_keys_end(void (*body)())
{
    try {
        body();
    } catch (const sim::OutOfKeys&) {
        screen::close_windows_to(screen::WindowMark{});
        return false;
    }
    return true;
}

}  // namespace

void fresh_pc(bool with_video)
{
    static Cleanup cleanup;
    empty_folder(drive_c());
    empty_folder(dump_folder());
    sim::reset();
    sim::mount('C', drive_c());
    sim::set_current_drive('C');
    process::psp_segment = sim::psp_segment;
    process::environment_segment = sim::environment_segment;
    if (with_video) {
        check(platform::dos_resize(sim::psp_segment, sim::default_program_paragraphs).ok(), "resize");
        screen::init_video();
    }
}

void write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream(drive_c() + "/" + name, std::ios::binary) << bytes;
}

std::string read_file(const std::string& name)
{
    std::ifstream in(drive_c() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string screen_bytes()
{
    return std::string(reinterpret_cast<const char*>(sim::memory() + sim::text_segment() * 16), 4000);
}

void fill_screen_pattern()
{
    uint8_t* at = sim::memory() + sim::text_segment() * 16;
    for (int i = 0; i < 2000; ++i) {
        // Characters repeat every 26 cells and attributes every 251, so a pair recurs only after
        // 6,526 cells and all 2,000 differ. Cell 27 holds 'B' with attribute 28.
        at[i * 2] = static_cast<uint8_t>('A' + i % 26);
        at[i * 2 + 1] = static_cast<uint8_t>(i % 251 + 1);
    }
}

bool with_keys(std::vector<uint16_t> keys, void (*body)())
{
    for (uint16_t& key : keys) {
        if (key == sim::snapshot_marker) {
            key = 0;  // a marker only means something in a key script
        }
    }
    sim::push_keys(keys);
    return run_to_the_keys_end(body);
}

bool with_key_script(const std::vector<uint16_t>& script, void (*body)())
{
    sim::start_key_script(script, dump_folder() + "/");
    return run_to_the_keys_end(body);
}

std::string snapshot(int n)
{
    char name[16];
    snprintf(name, sizeof name, "%04d.BIN", n);
    // A file that does not exist reads as an empty string; snapshot 7 is looked up as 0007.BIN.
    std::ifstream in(dump_folder() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fuzz
