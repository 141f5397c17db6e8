// The simulated PC of the file-check and picker tests, and what they read
// off its screen.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/host/screen_support.h"
#include "transfer/file_checks.h"

namespace file_check_support {

using testing_support::ScreenPc;
using testing_support::Snapshot;
using transfer::Check;

// clang-format off
inline const screen::WindowSpec* const check_windows[] = {
    &transfer::picker_help_window,   &transfer::pattern_notice_window,    &transfer::pattern_prompt_window,
    &transfer::no_files_window,      &transfer::overwrite_warning_window,
};
// clang-format on

// Attributes of the colour palettes.
inline constexpr uint8_t text_colour = 0x1E;     // entry 0
inline constexpr uint8_t bar_colour = 0x19;      // palette_a entry 1
inline constexpr uint8_t key_colour = 0x4E;      // entry 2
inline constexpr uint8_t warning_colour = 0x07;  // palette_b entry 6
inline constexpr uint8_t rule_colour = 0x1B;     // entry 7

inline const std::string accepted = "accept ";
inline const std::string aborted = "abort";
inline const std::string waiting = "still waiting for a key";

inline std::string repeated(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

// F01.DAT to F45.DAT, as `first` to `last` of them: "F01.DAT F02.DAT".
inline std::string many_names(int first, int last)
{
    std::string s;
    for (int i = first; i <= last; ++i) {
        char name[16];
        snprintf(name, sizeof name, "F%02d.DAT", i);
        s += (s.empty() ? "" : " ") + std::string(name);
    }
    return s;
}

// The names in the list window's rows 4 to 22, as a user reads them.
inline std::string listed(const Snapshot& shown)
{
    std::string s;
    for (uint8_t row = 4; row <= 22; ++row) {
        std::string name = shown.text(row, 66, 12);
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) {
            s += (s.empty() ? "" : " ") + name;
        }
    }
    return s;
}

// The pattern as the notice shows it, from its second row's column 6.
inline std::string shown_pattern(const Snapshot& shown, uint8_t length)
{
    return shown.text(21, 6, length);
}

// C:\UP holds A.ZIP, AB.ZIP, AC.ZIP and the directory SUB; it is current.
class FileCheckPc : public ScreenPc {
protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        for (const char* name : {"A.ZIP", "AB.ZIP", "AC.ZIP", "SUB\\S1.TXT", "SUB\\S2.TXT"}) {
            write_file(std::string("C:\\UP\\") + name, name);
        }
        sim::set_current_directory('C', "UP");
        fill_screen_pattern();
        screen_before_ = screen_bytes();
        blocks_before_ = sim::allocated_blocks();
        depth_before_ = screen::window_mark().depth;
    }

    void write_many_files() const
    {
        for (int i = 1; i <= 45; ++i) {
            char name[32];
            snprintf(name, sizeof name, "C:\\MANY\\F%02d.DAT", i);
            write_file(name, "x");
        }
    }

    // "accept " and the name to use, "abort", or `waiting` when the check
    // asked for more keys than the script holds.
    std::string upload(const std::string& name, const std::vector<uint16_t>& script) const
    {
        sim::start_key_script(script, dump_prefix());
        try {
            if (transfer::check_upload_name(name.c_str()) == Check::abort) {
                return aborted;
            }
            return accepted +
                   std::string(transfer::search_name, strnlen(transfer::search_name, transfer::search_name_size));
        } catch (const sim::OutOfKeys&) {
            return waiting;
        }
    }

    std::string download(const std::string& name, const std::vector<uint16_t>& script) const
    {
        sim::start_key_script(script, dump_prefix());
        try {
            return transfer::check_download_name(name.c_str()) == Check::accept ? "accept" : aborted;
        } catch (const sim::OutOfKeys&) {
            return waiting;
        }
    }

    // Every way out: the screen, the DOS memory, the window stack and the
    // handles as they were, and no key left unread.
    void expect_left_as_found(const std::string& what) const
    {
        EXPECT_TRUE(screen_bytes() == screen_before_) << what << ": the screen is not as it was";
        EXPECT_EQ(sim::allocated_blocks(), blocks_before_) << what;
        EXPECT_EQ(screen::window_mark().depth, depth_before_) << what;
        EXPECT_EQ(sim::open_handles(), 0) << what;
        EXPECT_FALSE(keyboard::peek_key().waiting) << what;
    }

    Snapshot taken(int n) const
    {
        Snapshot shown = snapshot(n);
        EXPECT_TRUE(shown.taken()) << "snapshot " << n;
        if (!shown.taken()) {
            shown.bytes.assign(4002, '\0');
        }
        return shown;
    }

    // The first segment DOS has not handed out.
    static uint16_t arena_start() { return static_cast<uint16_t>(sim::psp_segment + sim::program_block_paragraphs()); }

private:
    std::string screen_before_;
    int blocks_before_ = 0;
    uint8_t depth_before_ = 0;
};

}  // namespace file_check_support
