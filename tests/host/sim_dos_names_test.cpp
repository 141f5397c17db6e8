// The simulated PC's 29h: names parsed into an FCB as DOS parses them; and
// the names DOS sees in a host folder.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

struct AliasCase {
    const char* host;  // the name on the host
    const char* dos;   // the name DOS sees
};

// Every host name reaches DOS as an 8.3 name of the characters DOS allows:
// as itself when it is one, else as an alias, which opens the host file.
TEST_F(SimFiles, HostNamesDosCannotHoldShowAsAliases)
{
    const AliasCase cases[] = {
        {"PLAIN.TXT", "PLAIN.TXT"},
        {"lower.txt", "LOWER.TXT"},
        {"MY FILE.TXT", "MYFILE~1.TXT"},
        {"\xC3\xA9t\xC3\xA9.txt", "ETE~1.TXT"},          // UTF-8 "été.txt"
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "FILE~1.TXT"},  // two CJK characters
        {"longfilename.txt", "LONGFI~1.TXT"},
        {"index.html", "INDEX~1.HTM"},
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"a+b;c.txt", "ABC~1.TXT"},
        {"noext.", "NOEXT~1"},
        // DOS's devices are no files, whatever the extension.
        {"nul", "NUL~1"},
        {"con.txt", "CON~1.TXT"},
        // Names that differ only in case: the first in byte order keeps it.
        {"README.TXT", "README.TXT"},
        {"Readme.Txt", "README~1.TXT"},
        {"readme.txt", "README~2.TXT"},
        // An alias never takes a name the folder already holds.
        {"PHOTO~1.JPG", "PHOTO~1.JPG"},
        {"photo .jpg", "PHOTO~2.JPG"},
    };
    make_directory("C:\\D");
    std::vector<std::string> expected;
    for (const AliasCase& c : cases) {
        std::ofstream(host("C:\\D") / c.host) << c.host;
        expected.push_back(c.dos);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found_names("C:\\D\\*.*", 0x20), expected);
    for (const AliasCase& c : cases) {
        const platform::DosResult opened = platform::dos_open((std::string("C:\\D\\") + c.dos).c_str(), 0);
        ASSERT_TRUE(opened.ok()) << c.dos;
        char got[64] = {};
        static_cast<void>(platform::dos_read(opened.value, got, sizeof got - 1));
        platform::dos_close(opened.value);
        EXPECT_STREQ(got, c.host) << c.dos;
    }
    // The host's own spellings name nothing DOS can see.
    for (const char* typed : {"C:\\D\\MY FILE.TXT", "C:\\D\\\x82T\x82.TXT", "C:\\D\\LONGFILENAME.TXT"}) {
        EXPECT_EQ(platform::dos_open(typed, 0).error, platform::dos_error::file_not_found) << typed;
    }
}

TEST_F(SimFiles, AliasesHoldForDirectoriesAndHideDotFiles)
{
    write_file("C:\\D\\My Documents\\NOTE.TXT", "note");
    write_file("C:\\D\\.profile", "dot");
    EXPECT_EQ(found_names("C:\\D\\*.*", 0x10), (std::vector<std::string>{".", "..", "MYDOCU~1"}));
    EXPECT_EQ(found_names("C:\\D\\*.*", 0x02), std::vector<std::string>{"PROFIL~1"});
    EXPECT_EQ(platform::dos_get_attributes("C:\\D\\PROFIL~1").value, 0x22);
    EXPECT_EQ(found_names("C:\\D\\MYDOCU~1\\*.*", 0x20), std::vector<std::string>{"NOTE.TXT"});
    // A rename through the alias gives the host file a name DOS holds.
    ASSERT_TRUE(platform::dos_rename("C:\\D\\MYDOCU~1\\NOTE.TXT", "C:\\D\\NOTE.TXT").ok());
    EXPECT_EQ(read_file("C:\\D\\NOTE.TXT"), "note");
}

// A folder of many alike names: each gets an alias of its own.
TEST_F(SimFiles, ManyAlikeNamesGetDistinctAliases)
{
    make_directory("C:\\D");
    for (int i = 0; i < 150; ++i) {
        std::ofstream(host("C:\\D") / ("report " + std::to_string(i) + ".txt")) << i;
    }
    const std::vector<std::string> names = found_names("C:\\D\\*.*", 0x20);
    EXPECT_EQ(names.size(), 150u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 150u);
    for (const std::string& name : names) {
        EXPECT_LE(name.find('.'), 8u) << name;
        EXPECT_EQ(name.substr(name.find('.')), ".TXT") << name;
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789~."), std::string::npos) << name;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "REPORT~1.TXT"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "REPOR~10.TXT"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "REPO~100.TXT"), names.end());
}

}  // namespace
