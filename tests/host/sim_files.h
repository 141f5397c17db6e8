// The fixture of the tests of the simulated PC's drives and files: a fresh
// sim with C: mounted, and helpers that go through the program's DOS calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/host/sim_pc.h"

namespace testing_support {

// Value and error of a DOS call, comparable and printable.
using Outcome = std::pair<uint16_t, uint16_t>;
inline Outcome outcome(const platform::DosResult& result)
{
    return Outcome{result.value, result.error};
}

class SimFiles : public testing_support::SimPc {
protected:
    void make_read_only(const std::string& dos_path) const
    {
        namespace fs = std::filesystem;
        fs::permissions(host(dos_path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    bool host_writable(const std::string& dos_path) const
    {
        namespace fs = std::filesystem;
        const fs::perms perms = fs::status(host(dos_path)).permissions();
        return (perms & fs::perms::owner_write) != fs::perms::none;
    }

    // What the program reads through a handle, up to its end.
    static std::string read_all(uint16_t handle)
    {
        std::string text;
        char chunk[4] = {};
        for (;;) {
            const platform::DosResult got = platform::dos_read(handle, chunk, sizeof chunk);
            EXPECT_EQ(got.error, 0);
            if (got.value == 0 || got.error != 0) {
                return text;
            }
            text.append(chunk, got.value);
        }
    }

    static platform::DosResult write_text(uint16_t handle, const std::string& text)
    {
        return platform::dos_write(handle, text.data(), static_cast<uint16_t>(text.size()));
    }

    // The names 4Eh/4Fh find, in order; empty when 4Eh finds nothing, in
    // which case it must say "no more files".
    static std::vector<std::string> found_names(const char* pattern, uint16_t attributes)
    {
        std::vector<std::string> names;
        const uint8_t* area = sim::memory() + platform::dos_get_dta().segment * 16 + platform::dos_get_dta().offset;
        platform::DosResult result = platform::dos_find_first(pattern, attributes);
        while (result.ok()) {
            names.emplace_back(reinterpret_cast<const char*>(area + 30));
            result = platform::dos_find_next();
        }
        EXPECT_EQ(result.error, platform::dos_error::no_more_files) << pattern;
        return names;
    }
};

}  // namespace testing_support
