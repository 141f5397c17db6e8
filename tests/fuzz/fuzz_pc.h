// What every fuzz target shares: a fresh simulated PC for each input, the
// program's state as DOS loads it, a reader over the input's bytes, and the
// check that stops the run on a broken invariant. The same sources build the
// libFuzzer targets (clang) and the replay of the kept inputs (g++).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace fuzz {

// The input, taken from the front. Past its end every read gives zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    // Up to `most` bytes before the next NUL (or the end); the NUL is taken too.
    std::string field(size_t most);
    // Exactly `count` bytes, zero-padded.
    std::string fixed(size_t count);
    // What is left, as little-endian words.
    std::vector<uint16_t> words();
    bool empty() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Stops the run, so that libFuzzer keeps the input and the replay fails.
[[noreturn]] void fail(const char* what, const std::string& detail = {});
inline void check(bool holds, const char* what, const std::string& detail = {})
{
    if (!holds) {
        fail(what, detail);
    }
}

// Power on with drive C: over an empty folder (C:\ current), the program's
// globals as DOS loads them, the memory beyond the program given back, and
// the video as start-up leaves it (VGA, mode 3) unless `with_video` is false.
void fresh_pc(bool with_video = true);
// The host folder of C:.
const std::string& drive_c();
void write_file(const std::string& name, const std::string& bytes);  // in C:\ .
std::string read_file(const std::string& name);

// The 4,000 bytes of the 25-row text screen, and a pattern for it that shows
// any cell a window failed to put back.
std::string screen_bytes();
void fill_screen_pattern();

// A typed character as the BIOS gives it.
constexpr uint16_t typed(uint8_t c)
{
    return static_cast<uint16_t>(0x1E00 | c);
}
constexpr uint16_t enter_key = 0x1C0D;
constexpr uint16_t esc_key = 0x011B;

// Runs `body` with `script` as a key script whose snapshot markers write the
// screen out, false as with_keys; snapshot(n) reads the nth (from 1), empty
// when none was taken.
bool with_key_script(const std::vector<uint16_t>& script, void (*body)());
std::string snapshot(int n);

// Runs `body` with `keys` in the sim's keyboard (a snapshot marker among
// them becomes key 0); false when the program asked for a key after the last.
bool with_keys(std::vector<uint16_t> keys, void (*body)());

}  // namespace fuzz
