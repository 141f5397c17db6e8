/*
 * Prepares a simulated PC for screen tests and reads back what was drawn. Live reads go straight
 * to text memory at the simulated segment, while a Snapshot holds bytes loaded from a dump file,
 * so later drawing does not change it. Key-driven runs feed the program through the simulator's
 * key source.
 */
#include "tests/host/screen_support.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>

#include "screen/text_block.h"

namespace testing_support {

void ScreenPc::SetUp()
{
    SimPc::SetUp();
    // As start-up leaves it: memory beyond the program given back to DOS.
    ASSERT_TRUE(platform::dos_resize(sim::psp_segment, sim::default_program_paragraphs).ok());
    sim::set_display(sim::Display::vga);
    screen::init_video();
}

uint16_t ScreenPc::cell(uint8_t row, uint8_t col)
{
    const uint8_t* at = sim::memory() + sim::text_segment() * 16 + screen::cell_offset(row, col);
    // Character in the low byte, attribute in the high: 'A' with attribute 0x07 gives 0x0741.
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

std::string ScreenPc::text(uint8_t row, uint8_t col, uint8_t count)
{
    std::string s;
    for (uint8_t i = 0; i < count; ++i) {
        s += static_cast<char>(character(row, static_cast<uint8_t>(col + i)));
    }
    return s;
}

std::string ScreenPc::screen_bytes()
{
    // The explicit length keeps zero bytes, which would otherwise end the string.
    return std::string(reinterpret_cast<const char*>(sim::memory() + sim::text_segment() * 16), 4000);
}

void ScreenPc::fill_screen_pattern()
{
    uint8_t* at = sim::memory() + sim::text_segment() * 16;
    for (int i = 0; i < 2000; ++i) {
        at[i * 2] = static_cast<uint8_t>('A' + i % 26);
        // Attributes run from 1 to 251, never 0. As 26 and 251 share no factor, no two of the 2000
        // cells match: cell 251 has attribute 1 like cell 0, but 'R' instead of 'A'.
        at[i * 2 + 1] = static_cast<uint8_t>(i % 251 + 1);
    }
}

std::string Snapshot::text(uint8_t row, uint8_t col, uint8_t count) const
{
    std::string s;
    for (uint8_t i = 0; i < count; ++i) {
        s += static_cast<char>(character(row, static_cast<uint8_t>(col + i)));
    }
    return s;
}

std::vector<uint16_t> ScreenPc::shapes_while_typing(const std::vector<uint16_t>& script,
                                                    const std::function<void()>& run)
{
    std::vector<uint16_t> shapes;
    size_t next = 0;
    sim::set_key_source([&](bool) {
        // Recorded before the key is pushed, so each shape belongs to the wait, not to the key's
        // effect.
        shapes.push_back(requested_cursor_shape());
        if (next == script.size()) {
            throw sim::OutOfKeys{};
        }
        sim::push_keys({script[next++]});
    });
    try {
        run();
    } catch (const sim::OutOfKeys&) {
    }
    // The source refers to this function's locals, so it must be removed before they go.
    sim::set_key_source(nullptr);
    return shapes;
}

Snapshot ScreenPc::snapshot(int n) const
{
    char name[16];
    snprintf(name, sizeof name, "%04d.BIN", n);
    // A dump that cannot be opened yields empty bytes, and taken() is then false.
    std::ifstream in(dump_prefix() + name, std::ios::binary);
    return Snapshot{std::string(std::istreambuf_iterator<char>(in), {})};
}

bool same_state(const screen::WindowState& a, const screen::WindowState& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace testing_support
