// The simulated PC's 29h: names parsed into an FCB as DOS parses them.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "platform/platform.h"
#include "tests/host/sim_files.h"

namespace {

using testing_support::SimFiles;

struct ParseCase {
    const char* text;
    uint8_t control;
    uint8_t drive;
    const char* name;  // 8 + 3
    uint8_t status;
    uint16_t consumed;
};

TEST_F(SimFiles, ParseNameFillsTheFcbAsDosDoes)
{
    const ParseCase cases[] = {
        {"FOO.TXT", 0x01, 0, "FOO     TXT", 0, 7},
        {"  foo.txt rest", 0x01, 0, "FOO     TXT", 0, 9},
        {" ,FOO", 0x01, 0, "FOO        ", 0, 5},
        {",FOO", 0x00, 0, "           ", 0, 0},
        {"c:*.*", 0x01, 3, "???????????", 1, 5},
        {"X:FOO", 0x01, 24, "FOO        ", 0xFF, 5},
        {"LONGFILENAME.EXTRA", 0x01, 0, "LONGFILEEXT", 0, 18},
        {"A?B", 0x01, 0, "A?B        ", 1, 3},
        {"FO*X.T*Y", 0x01, 0, "FO??????T??", 1, 8},
        {"FOO/BAR", 0x01, 0, "FOO        ", 0, 3},
        {"FOO.", 0x01, 0, "FOO        ", 0, 4},
        {"C:\\DIR", 0x01, 3, "           ", 0, 2},
        {"", 0x01, 0, "           ", 0, 0},
    };
    for (const ParseCase& c : cases) {
        uint8_t fcb[37] = {};
        memset(fcb, 0x55, sizeof fcb);
        const platform::ParseResult result = platform::dos_parse_name(c.text, c.control, fcb);
        EXPECT_EQ(fcb[0], c.drive) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(fcb + 1), 11), c.name) << c.text;
        EXPECT_EQ(fcb[12], 0x55) << c.text;
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(result.consumed, c.consumed) << c.text;
    }
}

TEST_F(SimFiles, ParseNameKeepsFieldsTheTextLeavesOut)
{
    uint8_t fcb[37] = {};
    fcb[0] = 4;
    memcpy(fcb + 1, "OLDNAME OLD", 11);
    platform::dos_parse_name(".NEW", 0x0E, fcb);
    EXPECT_EQ(fcb[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fcb + 1), 11), "OLDNAME NEW");
    platform::dos_parse_name("NAME", 0x0E, fcb);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fcb + 1), 11), "NAME    NEW");
}

}  // namespace
