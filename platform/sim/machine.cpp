// The simulated PC's memory, process and DOS memory arena. Files live in
// files.cpp, the ports in uart.cpp, exec in exec.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using platform::DosResult;
using platform::FarPtr;

// Holds the megabyte of real-mode memory with its PSP and environment, the arena of 48h blocks,
// and the counts and planned failures of DOS calls, all in one Machine that reset() replaces.
// far_of_bytes() gives a host object an address in the program's data segment, and resolve() turns
// a far address back into a host pointer, either into such an object or into the flat memory. Far
// reads and writes go through resolve(), so a stray address ends in fault(). The DOS calls pass
// through enter_dos_call(), which counts them and may end the run or supply an error. reset() has
// to run first, as it builds the PSP and the program's block.
constexpr uint32_t memory_size = 0x100000;
// As a linear address: a segment counts in units of 16 bytes.
constexpr uint32_t data_window_start = uint32_t{sim::program_data_segment} * 16;
constexpr uint32_t data_window_size = 0x10000;
// With the gap and the rounding in far_of_bytes(), the first object lands at 0110h. Offsets below
// that belong to no object, so a near null pointer faults.
constexpr uint16_t first_mapping_offset = 0x0100;
constexpr uint16_t mapping_gap = 16;  // unmapped bytes between objects catch overruns

// One of the program's objects, mapped into the program's data segment.
struct Mapping {
    // Not owned: the object stays where the program has it, and far writes change it there.
    const uint8_t* host = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A block of the DOS memory arena.
struct Block {
    uint16_t segment = 0;
    uint16_t paragraphs = 0;
};

// A failure planned by fail_call(); `skip` is how many calls still go through before it.
struct Fault {
    uint16_t error = 0;
    unsigned skip = 0;
};

struct Machine {
    std::vector<uint8_t> memory = std::vector<uint8_t>(memory_size, 0);
    uint16_t memory_top = sim::default_memory_top;
    uint16_t program_paragraphs = sim::default_program_paragraphs;
    uint16_t program_block = 0;  // paragraphs of the PSP's block
    std::vector<Block> blocks;   // 48h blocks, by segment
    // While not 0, each 48h and 4Ah is refused with this code; 49h still works.
    uint16_t refuse_memory_error = 0;
    bool terminated = false;
    uint8_t exit_code = 0;
    std::map<uint8_t, std::vector<Fault>> faults;
    std::map<uint8_t, unsigned> calls;
    std::map<uint8_t, std::vector<unsigned>> fatal_calls;  // fault_at_call(): skips left
    // Part of the Machine, so reset() drops it: a handler has to be set after the reset.
    void (*fault_handler)(const char*) = nullptr;
};

Machine& machine()
{
    static Machine instance;
    return instance;
}

// The mappings outlive sim::reset(): they describe the program's objects,
// which live as long as the test process.
std::vector<Mapping>& mappings()
{
    static std::vector<Mapping> instance;
    return instance;
}

uint32_t linear(FarPtr p)
{
    // Wraps at 1 MiB, as on a PC with the A20 line off: FFFF:0010 is linear 100000h and so becomes
    // 0.
    return (uint32_t{p.segment} * 16 + p.offset) % memory_size;
}

uint32_t mapped_end()
{
    const auto& all = mappings();
    if (all.empty()) {
        return first_mapping_offset;
    }
    // far_of_bytes() appends at rising offsets, so the last mapping is the highest.
    return all.back().offset + all.back().size;
}

void build_psp()
{
    Machine& m = machine();
    uint8_t* psp = &m.memory[uint32_t{sim::psp_segment} * 16];
    memset(psp, 0, 256);
    psp[0] = 0xCD;  // INT 20h, as DOS puts it there
    psp[1] = 0x20;
    // The environment's segment, low byte first.
    psp[0x2C] = static_cast<uint8_t>(sim::environment_segment & 0xFF);
    psp[0x2D] = static_cast<uint8_t>(sim::environment_segment >> 8);
    // An empty command tail: length 0, then the carriage return that ends it.
    psp[0x80] = 0;
    psp[0x81] = 0x0D;
}

// The first segment above the program's block and every 48h block.
uint16_t arena_free_start(const Block* skip)
{
    // Memory is handed out only above the highest block. A block freed below one still in use
    // leaves a gap that is not given out again until the blocks above it are gone too.
    Machine& m = machine();
    uint16_t end = static_cast<uint16_t>(sim::psp_segment + m.program_block);
    for (const Block& b : m.blocks) {
        if (&b != skip) {
            end = std::max(end, static_cast<uint16_t>(b.segment + b.paragraphs));
        }
    }
    return end;
}

}  // namespace

namespace sim {

namespace detail {

[[noreturn]] void fault(const char* what)
{
    // A handler may leave by throwing, which gives a test its control back. If it returns, the run
    // is aborted, so fault() does not return either way.
    if (machine().fault_handler != nullptr) {
        machine().fault_handler(what);
    }
    fprintf(stderr, "simulated PC: %s\n", what);
    abort();
}

namespace {

// A call that fault_at_call() chose ends the run here.
void check_fatal_call(Machine& m, uint8_t function)
{
    auto found = m.fatal_calls.find(function);
    if (found == m.fatal_calls.end()) {
        return;
    }
    for (auto it = found->second.begin(); it != found->second.end(); ++it) {
        if (*it == 0) {
            // Once: a test may start the program again after the fault.
            found->second.erase(it);
            // The text lives in this frame, so a handler that throws must copy it first.
            char message[64] = {};
            snprintf(message, sizeof message, "fault injected at DOS function %02Xh", function);
            fault(message);
        }
    }
    // An entry at 0 would have ended the run above, so no count wraps.
    for (unsigned& skip : found->second) {
        --skip;
    }
}

// The error fail_call() asked this call of `function` to fail with, or 0.
uint16_t injected_error(Machine& m, uint8_t function)
{
    auto found = m.faults.find(function);
    if (found == m.faults.end()) {
        return 0;
    }
    for (auto it = found->second.begin(); it != found->second.end(); ++it) {
        // An entry serves one call. Two entries with skip 0 make the next two calls fail, as the
        // second is left as it was while the first is used.
        if (it->skip == 0) {
            const uint16_t error = it->error;
            found->second.erase(it);
            return error;
        }
    }
    for (Fault& f : found->second) {
        --f.skip;
    }
    return 0;
}

}  // namespace

uint8_t* resolve(FarPtr p, size_t count)
{
    const uint32_t start = linear(p);
    // Addresses in this window do not reach the flat memory, so the program's objects are not seen
    // through memory().
    if (start >= data_window_start && start < data_window_start + data_window_size) {
        const uint32_t offset = start - data_window_start;
        for (const Mapping& map : mappings()) {
            // The whole range must lie in one mapping. One byte past an object falls into the gap
            // and faults, even if another object follows.
            if (offset >= map.offset && offset + count <= map.offset + map.size) {
                // Writes go through to the object, so one that is written by far address must not
                // itself be declared const.
                return const_cast<uint8_t*>(map.host) + (offset - map.offset);
            }
        }
        fault("access to the program's data segment outside any of its objects");
    }
    // Only the start wraps, not the range: at FFFF:000F one byte is the last of memory, and two
    // fault.
    if (start + count > memory_size) {
        fault("access beyond the 1 MiB of memory");
    }
    return &machine().memory[start];
}

uint16_t enter_dos_call(uint8_t function)
{
    Machine& m = machine();
    // Counted before anything can fail, so refused and fatal calls show in call_count() too.
    ++m.calls[function];
    check_fatal_call(m, function);
    // Both sources are asked on each call, so a critical error does not stop the skips of planned
    // failures from running down. If both give an error, the critical one wins, and the planned
    // one is used up.
    const uint16_t critical_error = critical_events_at(function);
    const uint16_t error = injected_error(m, function);
    return critical_error != 0 ? critical_error : error;
}

}  // namespace detail

void reset()
{
    Machine& m = machine();
    m = Machine{};
    // The program starts with all memory up to the top, as DOS gives it. 48h therefore finds
    // nothing free until 4Ah has made this block smaller.
    m.program_block = static_cast<uint16_t>(m.memory_top - psp_segment);
    build_psp();
    set_environment({});
    detail::reset_files();
    detail::reset_video();
    detail::reset_keyboard();
    detail::reset_uart();
    detail::reset_exec();
    detail::reset_critical();
    platform::reset_program_state();
}

void set_command_tail(std::string_view tail)
{
    // The PSP has 128 bytes for the tail: the length byte, 126 characters and the carriage return.
    if (tail.size() > 126) {
        detail::fault("a command tail holds at most 126 characters");
    }
    uint8_t* psp = &machine().memory[uint32_t{psp_segment} * 16];
    memset(psp + 0x80, 0, 128);
    psp[0x80] = static_cast<uint8_t>(tail.size());
    memcpy(psp + 0x81, tail.data(), tail.size());
    psp[0x81 + tail.size()] = 0x0D;
}

void set_environment(const std::vector<std::string>& entries)
{
    uint8_t* block = &machine().memory[uint32_t{environment_segment} * 16];
    memset(block, 0, environment_size);
    size_t at = 0;
    for (const std::string& entry : entries) {
        // Room for the entry, its own NUL and the NUL that closes the block. The NULs themselves
        // come from the memset: an entry of 8 characters fills bytes 0 to 7, and the next begins
        // at 9.
        if (at + entry.size() + 2 > environment_size) {
            detail::fault("environment too large for the simulated block");
        }
        memcpy(block + at, entry.data(), entry.size());
        at += entry.size() + 1;
    }
    // An empty block still ends with its second NUL, as DOS builds it.
}

void set_program_paragraphs(uint16_t paragraphs)
{
    machine().program_paragraphs = paragraphs;
}

bool terminated()
{
    return machine().terminated;
}

uint8_t exit_code()
{
    return machine().exit_code;
}

uint8_t* memory()
{
    return machine().memory.data();
}

uint8_t read8(FarPtr p)
{
    return *detail::resolve(p, 1);
}

void write_bytes(FarPtr p, std::string_view bytes)
{
    memcpy(detail::resolve(p, bytes.size()), bytes.data(), bytes.size());
}

void set_memory_top(uint16_t segment)
{
    Machine& m = machine();
    m.memory_top = segment;
    // Lowering the top cuts the program's block; raising it gives the program nothing until it
    // asks by 4Ah. The segment must not lie below the PSP, or the subtraction wraps.
    m.program_block = std::min<uint16_t>(m.program_block, static_cast<uint16_t>(segment - psp_segment));
}

void refuse_memory_requests(uint16_t error)
{
    // An error of 0 lifts the refusal.
    machine().refuse_memory_error = error;
}

uint16_t program_block_paragraphs()
{
    return machine().program_block;
}

int allocated_blocks()
{
    // The program's own block is not counted.
    return static_cast<int>(machine().blocks.size());
}

void fail_call(uint8_t function, uint16_t error, unsigned skip)
{
    // enter_dos_call() uses 0 for a call that goes on, so a planned 0 would be used up without
    // failing anything.
    if (error == 0) {
        detail::fault("fail_call: a call fails with an error code, not 0");
    }
    machine().faults[function].push_back(Fault{error, skip});
}

unsigned call_count(uint8_t function)
{
    return machine().calls[function];
}

void fault_at_call(uint8_t function, unsigned skip)
{
    // A skip of 0 ends the run at the next such call.
    machine().fatal_calls[function].push_back(skip);
}

void set_fault_handler(void (*handler)(const char* message))
{
    machine().fault_handler = handler;
}

}  // namespace sim

namespace platform {

uint16_t data_segment()
{
    return sim::program_data_segment;
}

FarPtr far_of_bytes(const void* p, uint16_t size)
{
    const auto* host = static_cast<const uint8_t*>(p);
    auto& all = mappings();
    for (const Mapping& map : all) {
        // An object already mapped, or a part of one, keeps its address, so far pointers to it
        // compare equal. Ask with the full size first: an object mapped with 10 bytes and asked
        // for later with 20 gets a second mapping at another offset.
        if (host >= map.host && host + size <= map.host + map.size) {
            return FarPtr{static_cast<uint16_t>(map.offset + (host - map.host)), sim::program_data_segment};
        }
    }
    // Leaves at least the gap and rounds up to a paragraph: after an object that ends at 011Ah the
    // next begins at 0130h.
    const uint32_t offset = (mapped_end() + mapping_gap + 15) & ~uint32_t{15};
    if (offset + size > data_window_size) {
        sim::detail::fault("the program's data no longer fits one 64 KiB segment");
    }
    all.push_back(Mapping{host, offset, size});
    return FarPtr{static_cast<uint16_t>(offset), sim::program_data_segment};
}

uint8_t far_read8(FarPtr p)
{
    return *sim::detail::resolve(p, 1);
}

uint16_t far_read16(FarPtr p)
{
    // Low byte first. Each byte is resolved by itself, so a word that runs over an object's end
    // faults.
    return static_cast<uint16_t>(far_read8(p) | far_read8(p.plus(1)) << 8);
}

void far_write8(FarPtr p, uint8_t value)
{
    *sim::detail::resolve(p, 1) = value;
}

void far_write16(FarPtr p, uint16_t value)
{
    far_write8(p, static_cast<uint8_t>(value & 0xFF));
    far_write8(p.plus(1), static_cast<uint8_t>(value >> 8));
}

void far_write_pointer(FarPtr at, FarPtr value)
{
    // Offset first, then segment, as the processor keeps a far pointer in memory.
    far_write16(at, value.offset);
    far_write16(at.plus(2), value.segment);
}

void far_copy(FarPtr destination, FarPtr source, uint16_t count)
{
    // Copies upwards byte by byte, as REP MOVSB does. If the destination overlaps the source from
    // above, the first bytes repeat instead of moving as a block.
    for (uint16_t i = 0; i < count; ++i) {
        far_write8(destination.plus(i), far_read8(source.plus(i)));
    }
}

uint16_t entry_psp_segment()
{
    return sim::psp_segment;
}

uint8_t* psp_area(uint16_t offset)
{
    // Resolves everything up to the PSP's end, so the caller may use 100h - offset bytes. The
    // offset must lie below 100h.
    return sim::detail::resolve(FarPtr{offset, sim::psp_segment}, size_t{0x100} - offset);
}

uint16_t program_paragraphs()
{
    return machine().program_paragraphs;
}

void dos_terminate(uint8_t exit_code)
{
    sim::detail::enter_dos_call(0x4C);
    Machine& m = machine();
    // Unlike DOS's 4Ch this returns to its caller, so the program has to stop by itself; a second
    // end shows that it went on.
    if (m.terminated) {
        sim::detail::fault("the program ended twice");
    }
    m.terminated = true;
    m.exit_code = exit_code;
}

DosResult dos_resize(uint16_t segment, uint16_t paragraphs)
{
    Machine& m = machine();
    const uint16_t error = sim::detail::enter_dos_call(0x4A);
    // An error planned for this one call goes before the standing refusal.
    if (error != 0 || m.refuse_memory_error != 0) {
        return DosResult{0, error != 0 ? error : m.refuse_memory_error};
    }
    if (segment != sim::psp_segment) {
        for (Block& b : m.blocks) {
            if (b.segment == segment) {
                const uint16_t room = static_cast<uint16_t>(m.memory_top - segment);
                if (paragraphs > room) {
                    return DosResult{room, dos_error::insufficient_memory};
                }
                b.paragraphs = paragraphs;
                return DosResult{};
            }
        }
        return DosResult{0, 9};  // invalid memory block address
    }
    // The program's block may grow up to the lowest 48h block, or to the top of memory when there
    // is none.
    uint16_t limit = m.memory_top;
    for (const Block& b : m.blocks) {
        limit = std::min(limit, b.segment);
    }
    const uint16_t room = static_cast<uint16_t>(limit - sim::psp_segment);
    if (paragraphs > room) {
        // As DOS does, a refusal names the largest size that would have worked, so the caller can
        // ask again with it.
        return DosResult{room, dos_error::insufficient_memory};
    }
    m.program_block = paragraphs;
    return DosResult{};
}

DosResult dos_allocate(uint16_t paragraphs)
{
    Machine& m = machine();
    const uint16_t start = arena_free_start(nullptr);
    const uint16_t largest = start < m.memory_top ? static_cast<uint16_t>(m.memory_top - start) : 0;
    const uint16_t error = sim::detail::enter_dos_call(0x48);
    if (error != 0 || m.refuse_memory_error != 0) {
        // A refusal by a planned error still reports the room there is.
        return DosResult{largest, error != 0 ? error : m.refuse_memory_error};
    }
    if (paragraphs > largest) {
        return DosResult{largest, dos_error::insufficient_memory};
    }
    // Blocks follow each other with no control block between them. Each new one starts above all
    // the others, which keeps the list in order of segment.
    m.blocks.push_back(Block{start, paragraphs});
    return DosResult{start, 0};
}

DosResult dos_free(uint16_t segment)
{
    Machine& m = machine();
    if (const uint16_t error = sim::detail::enter_dos_call(0x49); error != 0) {
        return DosResult{0, error};
    }
    // Only the start of a 48h block matches; the bytes in it stay as they are. The PSP's segment
    // is not in the list and gets error 9.
    for (auto it = m.blocks.begin(); it != m.blocks.end(); ++it) {
        if (it->segment == segment) {
            m.blocks.erase(it);
            return DosResult{};
        }
    }
    return DosResult{0, 9};
}

FarPtr dos_get_vector(uint8_t vector)
{
    sim::detail::enter_dos_call(0x35);
    // The vector table lies at segment 0 with four bytes to a vector: 21h is at 0084h.
    const FarPtr slot{static_cast<uint16_t>(vector * 4), 0};
    return far_read_pointer(slot);
}

void dos_set_vector(uint8_t vector, FarPtr handler)
{
    sim::detail::enter_dos_call(0x25);
    const FarPtr slot{static_cast<uint16_t>(vector * 4), 0};
    // Stored in the simulated memory itself, so dos_get_vector() and direct reads of the table see
    // the same handler.
    far_write16(slot, handler.offset);
    far_write16(slot.plus(2), handler.segment);
}

}  // namespace platform
