// Reading the simulated screen the way a user sees it: characters,
// attributes and the hardware cursor.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "screen/window.h"
#include "tests/host/sim_pc.h"

namespace testing_support {

// A screen as a key script's snapshot marker wrote it out.
struct Snapshot {
    std::string bytes;  // 4,000 bytes of cells, then the cursor's column and row
    bool taken() const { return bytes.size() == 4002; }
    uint8_t character(uint8_t row, uint8_t col) const { return static_cast<uint8_t>(bytes.at((row * 80 + col) * 2)); }
    // clang-format off
    uint8_t attribute(uint8_t row, uint8_t col) const { return static_cast<uint8_t>(bytes.at((row * 80 + col) * 2 + 1)); }
    std::string text(uint8_t row, uint8_t col, uint8_t count) const;
    // clang-format on
};

// A SimPc on a VGA in mode 3 with the video set up as start-up leaves it.
class ScreenPc : public SimPc {
protected:
    void SetUp() override;

    static uint16_t cell(uint8_t row, uint8_t col);
    static uint8_t character(uint8_t row, uint8_t col) { return static_cast<uint8_t>(cell(row, col) & 0xFF); }
    static uint8_t attribute(uint8_t row, uint8_t col) { return static_cast<uint8_t>(cell(row, col) >> 8); }
    // Characters of a row from `col` on, `count` of them.
    static std::string text(uint8_t row, uint8_t col = 0, uint8_t count = 80);
    // The 4,000 bytes of the 25-row screen.
    static std::string screen_bytes();
    // Fills the screen with a pattern that shows what a window failed to restore.
    static void fill_screen_pattern();
    // Snapshot number `n` (from 1) of the running key script.
    Snapshot snapshot(int n) const;
    // The cursor shape last asked of the BIOS (0040:0060), before a VGA
    // scales it to its character height.
    static uint16_t requested_cursor_shape()
    {
        return static_cast<uint16_t>(sim::memory()[0x460] | sim::memory()[0x461] << 8);
    }
    // Runs `run` with `script` given one key at a time, as a typist gives
    // them, and returns the shape asked of the BIOS each time the program
    // waits for a key (once more when it waits past the script's end).
    static std::vector<uint16_t> shapes_while_typing(const std::vector<uint16_t>& script,
                                                     const std::function<void()>& run);
    static uint8_t cursor_row() { return static_cast<uint8_t>(sim::cursor_position() >> 8); }
    static uint8_t cursor_col() { return static_cast<uint8_t>(sim::cursor_position() & 0xFF); }
};

bool same_state(const screen::WindowState& a, const screen::WindowState& b);

}  // namespace testing_support
