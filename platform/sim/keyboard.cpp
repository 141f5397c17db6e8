// The simulated PC's keyboard BIOS (INT 16h), key scripts with their screen
// snapshots, and the far-call entries of other programs.
//
// A key script behaves as tests/dos/keyfeed.asm does in DOSBox, so that one
// script gives the same snapshots in both: it replaces the keys pushed
// before it; on every request (00h, 01h, 10h, 11h) each marker at the head
// of the script is consumed and written out first; 00h/10h take the next
// word, 01h/11h only look at it; once the script is used up, the first
// request leaves an empty PREFIX + "END.BIN" behind.
//
// A real PC would wait for ever where the sim has no key left to give, so
// the sim ends the run by throwing sim::OutOfKeys: at once from 00h/10h,
// and from 01h/11h on the 1,000th check in a row that finds nothing (the
// program's editors spin on 01h). A key found or given out, or a script
// started, begins the count again.
#include <stdint.h>
#include <stdio.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using platform::FarCallResult;
using platform::FarPtr;

constexpr unsigned empty_checks_limit = 1000;
constexpr uint32_t bda_mode = 0x449;
constexpr uint32_t bda_cursor = 0x450;
constexpr size_t screen_bytes = 4000;

struct Keyboard {
    std::deque<uint16_t> keys;
    bool scripted = false;
    bool end_written = false;
    std::string dump_prefix;
    unsigned dumps = 0;
    unsigned empty_checks = 0;
    std::array<unsigned, 256> calls{};
    std::function<void(bool)> source;  // a live keyboard, or none
};

struct Entry {
    FarPtr at;
    std::function<FarCallResult()> behaviour;
    unsigned calls = 0;
};

Keyboard& keyboard()
{
    static Keyboard instance;
    return instance;
}

std::vector<Entry>& entries()
{
    static std::vector<Entry> instance;
    return instance;
}

void write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        sim::detail::fault("cannot create a key script's file");
    }
    const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (fclose(file) != 0 || !written) {
        sim::detail::fault("cannot write a key script's file");
    }
}

// The text screen by the mode byte of the BIOS data area, then the cursor
// word of 0040:0050 (column, row): what the feeder writes from DOSBox.
void write_snapshot()
{
    Keyboard& k = keyboard();
    ++k.dumps;
    char name[16] = {};
    snprintf(name, sizeof name, "%04u.BIN", k.dumps);
    const char* memory = reinterpret_cast<const char*>(sim::memory());
    const uint32_t screen = memory[bda_mode] == 7 ? 0xB0000 : 0xB8000;
    write_file(k.dump_prefix + name, std::string(memory + screen, screen_bytes) + std::string(memory + bda_cursor, 2));
}

// Serves the markers at the head of the keys; tells whether a key is left.
bool key_waiting()
{
    Keyboard& k = keyboard();
    while (!k.keys.empty() && k.keys.front() == sim::snapshot_marker) {
        if (!k.scripted) {
            sim::detail::fault("a snapshot marker outside a key script");
        }
        k.keys.pop_front();
        write_snapshot();
    }
    if (k.keys.empty() && k.scripted && !k.end_written) {
        k.end_written = true;
        write_file(k.dump_prefix + "END.BIN", "");
    }
    return !k.keys.empty();
}

uint16_t take_key()
{
    Keyboard& k = keyboard();
    while (k.source && !key_waiting()) {
        k.source(true);
    }
    if (!key_waiting()) {
        throw sim::OutOfKeys{};
    }
    const uint16_t key = k.keys.front();
    k.keys.pop_front();
    k.empty_checks = 0;
    return key;
}

void check_key(platform::BiosRegisters& r)
{
    Keyboard& k = keyboard();
    if (!key_waiting() && k.source) {
        k.source(false);
    }
    if (key_waiting()) {
        r.ax = k.keys.front();
        r.zero_flag = false;
        k.empty_checks = 0;
        return;
    }
    r.zero_flag = true;
    if (!k.source && ++k.empty_checks >= empty_checks_limit) {
        throw sim::OutOfKeys{};
    }
}

Entry* find_entry(FarPtr at)
{
    for (Entry& e : entries()) {
        if (e.at == at) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

namespace sim {

namespace detail {

void reset_keyboard()
{
    keyboard() = Keyboard{};
    entries().clear();
}

}  // namespace detail

void push_keys(const std::vector<uint16_t>& keys)
{
    Keyboard& k = keyboard();
    k.keys.insert(k.keys.end(), keys.begin(), keys.end());
}

unsigned keyboard_calls(uint8_t function)
{
    return keyboard().calls[function];
}

void start_key_script(const std::vector<uint16_t>& script, const std::string& dump_prefix)
{
    Keyboard& k = keyboard();
    k.keys.assign(script.begin(), script.end());
    k.scripted = true;
    k.end_written = false;
    k.dump_prefix = dump_prefix;
    k.dumps = 0;
    k.empty_checks = 0;
}

void set_key_source(std::function<void(bool wait_for_key)> source)
{
    keyboard().source = std::move(source);
}

void place_entry(FarPtr entry, std::function<FarCallResult()> behaviour)
{
    if (Entry* e = find_entry(entry)) {
        e->behaviour = std::move(behaviour);
        return;
    }
    entries().push_back(Entry{entry, std::move(behaviour), 0});
}

unsigned entry_calls(FarPtr entry)
{
    const Entry* e = find_entry(entry);
    return e != nullptr ? e->calls : 0;
}

}  // namespace sim

namespace platform {

void bios_keyboard(BiosRegisters& r)
{
    const uint8_t function = static_cast<uint8_t>(r.ax >> 8);
    ++keyboard().calls[function];
    switch (function) {
    case 0x00:
    case 0x10:
        r.ax = take_key();
        break;
    case 0x01:
    case 0x11:
        check_key(r);
        break;
    default:
        sim::detail::fault("an INT 16h function the sim does not model");
    }
}

FarCallResult far_call(FarPtr entry)
{
    Entry* e = find_entry(entry);
    if (e == nullptr) {
        sim::detail::fault("far call into an entry the sim does not know");
    }
    ++e->calls;
    // A copy: the behaviour may place entries and so move the table.
    const std::function<FarCallResult()> behaviour = e->behaviour;
    return behaviour();
}

}  // namespace platform
