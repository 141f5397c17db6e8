// The simulated PC's find area: 4Eh and 4Fh against the host's folders.
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/host/sim_files.h"

namespace {

using testing_support::SimFiles;
namespace fs = std::filesystem;
using platform::FarPtr;
namespace dos_error = platform::dos_error;

// Fills folders on the simulated drives and checks which names the DOS find calls give back for a
// pattern and an attribute mask. The first test runs a table of searches through found_names and
// compares whole lists. The other two call find first and find next themselves and read the
// results out of the sim's memory. What links their calls is the current find area: find next goes
// on with the search held there, so a test sets the area before it steps.
struct FindCase {
    const char* pattern;
    uint16_t attributes;
    std::vector<std::string> names;
};

TEST_F(SimFiles, FindFollowsDosWildcardsAndAttributes)
{
    for (const char* name :
         {"A.TXT", "AB.TXT", "B.TXT", "NOEXT", "H.TXT", "R.TXT", "lower.txt", "longfilename.txt", "ABCDEFGH.TXT"}) {
        write_file(std::string("C:\\D\\") + name, "x");
    }
    make_directory("C:\\D\\SUB");
    make_read_only("C:\\D\\R.TXT");
    ASSERT_TRUE(platform::dos_set_attributes("C:\\D\\H.TXT", 0x02).ok());

    // The bits 0x02 and 0x10 add hidden files and folders to the ordinary ones, while the
    // read-only R.TXT needs no bit. A pattern is matched as eight characters and three: "*" has an
    // empty extension and so finds just NOEXT, the "B" after the star in "A*B.TXT" is ignored so
    // that A.TXT matches too, and ABCDEFGHIJ is cut to ABCDEFGH.
    const FindCase cases[] = {
        // longfilename.txt under its alias (sim_dos_names_test.cpp)
        {"C:\\D\\*.*",
         0x20,
         {"A.TXT", "AB.TXT", "ABCDEFGH.TXT", "B.TXT", "LONGFI~1.TXT", "LOWER.TXT", "NOEXT", "R.TXT"}},
        {"C:\\D\\*", 0x20, {"NOEXT"}},
        {"C:\\D\\?.TXT", 0x20, {"A.TXT", "B.TXT", "R.TXT"}},
        {"C:\\D\\A*B.TXT", 0x20, {"A.TXT", "AB.TXT", "ABCDEFGH.TXT"}},
        {"C:\\D\\ABCDEFGHIJ.TXT", 0x20, {"ABCDEFGH.TXT"}},
        {"c:\\d\\a.txt", 0x00, {"A.TXT"}},
        {"C:\\D\\*.*",
         0x02,
         {"A.TXT", "AB.TXT", "ABCDEFGH.TXT", "B.TXT", "H.TXT", "LONGFI~1.TXT", "LOWER.TXT", "NOEXT", "R.TXT"}},
        {"C:\\D\\*.*",
         0x10,
         {".", "..", "A.TXT", "AB.TXT", "ABCDEFGH.TXT", "B.TXT", "LONGFI~1.TXT", "LOWER.TXT", "NOEXT", "R.TXT", "SUB"}},
        {"C:\\D\\S*", 0x10, {"SUB"}},
        {"C:\\D\\*.*", 0x08, {}},
        {"C:\\D\\Z*.*", 0x20, {}},
        {"C:\\*.*", 0x10, {"D"}},  // the root has no "." or ".."
        {"C:\\D\\SUB\\*.*", 0x10, {".", ".."}},
        {"C:\\D\\SUB\\*.*", 0x20, {}},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(found_names(c.pattern, c.attributes), c.names) << c.pattern << " " << c.attributes;
    }
    EXPECT_EQ(platform::dos_find_first("C:\\NOPE\\*.*", 0x20).error, dos_error::path_not_found);
    EXPECT_EQ(platform::dos_find_first("E:\\*.*", 0x20).error, dos_error::path_not_found);
}

TEST_F(SimFiles, FindAreaHoldsTheEntryAndEachAreaItsOwnSearch)
{
    write_file("C:\\A.TXT", "abc");
    write_file("C:\\B.TXT", "");
    tm stamp{};
    stamp.tm_year = 2001 - 1900;
    stamp.tm_mon = 1;
    stamp.tm_mday = 3;
    stamp.tm_hour = 4;
    stamp.tm_min = 5;
    // DOS keeps seconds in units of two, so the odd 7 must come back as 3.
    stamp.tm_sec = 7;
    stamp.tm_isdst = -1;
    const auto written = std::chrono::system_clock::from_time_t(mktime(&stamp));
    fs::last_write_time(host("C:\\A.TXT"), std::chrono::file_clock::from_sys(written));

    const FarPtr first{0x0000, 0x3000};
    const FarPtr second{0x0100, 0x3000};
    const uint8_t* area = sim::memory() + 0x30000;
    // Filled so that zeros and the name's end must come from the search, not from empty memory.
    memset(sim::memory() + 0x30000, 0xAA, 0x200);
    platform::dos_set_dta(first);
    EXPECT_EQ(platform::dos_get_dta(), first);
    ASSERT_TRUE(platform::dos_find_first("C:\\*.TXT", 0x20).ok());

    EXPECT_EQ(area[21], 0x20);
    // Hour, minute and half the seconds share one word, low byte first: 0x20A3.
    EXPECT_EQ(area[22] | area[23] << 8, 4 << 11 | 5 << 5 | 3);
    // Years count from 1980, so 2001 is 21 and the word is 0x2A43.
    EXPECT_EQ(area[24] | area[25] << 8, 21 << 9 | 2 << 5 | 3);
    EXPECT_EQ(area[26] | area[27] << 8 | area[28] << 16 | area[29] << 24, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(area + 30), "A.TXT");

    platform::dos_set_dta(second);
    ASSERT_TRUE(platform::dos_find_first("C:\\*.*", 0x20).ok());
    EXPECT_STREQ(reinterpret_cast<const char*>(area + 0x100 + 30), "A.TXT");

    platform::dos_set_dta(first);
    ASSERT_TRUE(platform::dos_find_next().ok());
    EXPECT_STREQ(reinterpret_cast<const char*>(area + 30), "B.TXT");
    // B.TXT is empty, so the 3 left by A.TXT must have been overwritten.
    EXPECT_EQ(area[26], 0);
    EXPECT_EQ(platform::dos_find_next().error, dos_error::no_more_files);
    // A finished search stays finished and gives the same error again.
    EXPECT_EQ(platform::dos_find_next().error, dos_error::no_more_files);

    platform::dos_set_dta(second);
    ASSERT_TRUE(platform::dos_find_next().ok());
    EXPECT_STREQ(reinterpret_cast<const char*>(area + 0x100 + 30), "B.TXT");
}

// Each search lives in its find area, as on DOS: more searches at once than
// the sim keeps listings for, and an area copied elsewhere, all go on
// where they were, each in its own folder.
TEST_F(SimFiles, InterleavedSearchesEachGoOnWhereTheyWere)
{
    constexpr int searches = 12;
    for (int folder = 0; folder < searches; ++folder) {
        for (int file = 0; file < 3; ++file) {
            write_file("C:\\D" + std::to_string(folder) + "\\F" + std::to_string(file) + ".TXT", "x");
        }
    }
    uint8_t* const memory = sim::memory();
    // Areas 0x40 bytes apart leave room for a find record of 43; the twelve end at offset 0x300,
    // below the copy at 0x0800.
    const auto area = [](int n) { return FarPtr{static_cast<uint16_t>(n * 0x40), 0x3000}; };
    const auto found = [memory](FarPtr at) {
        return std::string(reinterpret_cast<const char*>(memory + at.segment * 16 + at.offset + 30));
    };
    for (int n = 0; n < searches; ++n) {
        platform::dos_set_dta(area(n));
        ASSERT_TRUE(platform::dos_find_first(("C:\\D" + std::to_string(n) + "\\*.TXT").c_str(), 0x20).ok());
        EXPECT_EQ(found(area(n)), "F0.TXT");
    }
    for (const char* next : {"F1.TXT", "F2.TXT"}) {
        // Backwards, so that in the second round each search resumes after the other eleven have
        // stepped.
        for (int n = searches - 1; n >= 0; --n) {
            platform::dos_set_dta(area(n));
            ASSERT_TRUE(platform::dos_find_next().ok()) << n;
            EXPECT_EQ(found(area(n)), next) << n;
        }
    }
    // The first search's area, copied before its last step, steps on twice.
    const FarPtr copy{0x0800, 0x3000};
    platform::dos_set_dta(area(0));
    EXPECT_EQ(platform::dos_find_next().error, dos_error::no_more_files);
    platform::dos_set_dta(area(1));
    ASSERT_TRUE(platform::dos_find_first("C:\\D1\\*.TXT", 0x20).ok());
    // The whole record: 21 bytes of search state, then attribute, time, date, size and a 13-byte
    // name. Both areas then stand after F0.TXT, and stepping one must not move the other.
    memcpy(memory + 0x30000 + copy.offset, memory + 0x30000 + area(1).offset, 43);
    for (const FarPtr at : {area(1), copy}) {
        platform::dos_set_dta(at);
        ASSERT_TRUE(platform::dos_find_next().ok());
        EXPECT_EQ(found(at), "F1.TXT");
    }
}

}  // namespace
