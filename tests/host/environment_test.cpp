// The environment block, the search along PATH and full path names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "process/environment.h"
#include "process/process.h"
#include "tests/host/sim_pc.h"

namespace {

using process::FullPath;

using testing_support::SimPc;

// The value get_env found, read out of simulated memory.
std::string value_at(platform::FarPtr p)
{
    std::string value;
    // A null pointer reads as an empty string, just as a variable set to nothing does, so callers
    // have to test the pointer itself to tell the two apart.
    while (!p.is_null() && sim::read8(p) != 0) {
        value += static_cast<char>(sim::read8(p));
        p = p.plus(1);
    }
    return value;
}

class Environment : public SimPc {};

struct EnvCase {
    std::vector<std::string> block;
    const char* name;
    bool found;
    const char* value;
};

TEST_F(Environment, GetEnvMatchesWholeNamesCaseSensitively)
{
    // PATHX ahead of PATH, and PAT asked of a block with PATH, both catch a comparison that stops
    // at the end of the name asked for without looking for the '=' behind it. The row with "A="
    // expects a pointer to an empty value, not null.
    const EnvCase cases[] = {
        {{"PATHX=1", "PATH=C:\\DOS"}, "PATH", true, "C:\\DOS"},
        {{"PATH=C:\\DOS"}, "path", false, ""},
        {{"COMSPEC=C:\\COMMAND.COM", "PATH=X"}, "COMSPEC", true, "C:\\COMMAND.COM"},
        {{"PATH=C:\\DOS"}, "PAT", false, ""},
        {{"A=", "B=2"}, "A", true, ""},
        {{"PATH=C:\\DOS"}, "", false, ""},
        {{}, "PATH", false, ""},
        {{"X=1", "Y=2"}, "Y", true, "2"},
    };
    for (const EnvCase& c : cases) {
        sim::set_environment(c.block);
        const platform::FarPtr value = process::get_env(c.name);
        EXPECT_EQ(!value.is_null(), c.found) << "name \"" << c.name << "\"";
        EXPECT_EQ(value_at(value), c.value) << "name \"" << c.name << "\"";
    }
}

// A block that ends where the program's data segment begins, so that a
// read past its last NUL stops the test: a longer name than the last entry
// is compared, not looked for past the entry's end.
TEST_F(Environment, GetEnvReadsNoFurtherThanTheBlock)
{
    // The explicit length is needed because the text holds NULs: 4 + 1 + 8 + 1 + 1 bytes, and the
    // literal's own terminator makes 16. That is one whole paragraph, so the division below leaves
    // no remainder and the last byte lies directly under the data segment.
    const std::string block("AB=1\0UTILITYX\0\0", 16);
    const auto segment = static_cast<uint16_t>(sim::program_data_segment - block.size() / 16);
    sim::write_bytes({0, segment}, block);
    // The block was written by hand, so the segment that get_env starts from has to be set by hand
    // too.
    process::environment_segment = segment;
    EXPECT_TRUE(process::get_env("LONGER_NAME").is_null());
    EXPECT_EQ(value_at(process::get_env("AB")), "1");
}

struct SearchCase {
    const char* path;             // the PATH value, or nullptr for no PATH at all
    std::vector<const char*> at;  // where the file lies (DOS paths)
    const char* expected;         // what find_on_path gives, or nullptr
};

TEST_F(Environment, FindOnPathTriesTheCurrentDirectoryThenEachEntryInTurn)
{
    // An entry ending in a backslash or colon gets the file name put straight behind it: "C:\"
    // gives C:\X.DAT, and "D:" gives D:X.DAT, which DOS takes relative to the current directory of
    // D:. A hit in the current directory comes back as the bare name, and of two directories that
    // hold the file the earlier entry wins.
    const SearchCase cases[] = {
        {"C:\\DOS;C:\\COMM", {"C:\\WORK\\X.DAT"}, "X.DAT"},
        {"C:\\DOS;C:\\COMM", {"C:\\DOS\\X.DAT", "C:\\COMM\\X.DAT"}, "C:\\DOS\\X.DAT"},
        {"C:\\DOS;C:\\COMM", {"C:\\COMM\\X.DAT"}, "C:\\COMM\\X.DAT"},
        {"C:\\DOS;;C:\\COMM", {"C:\\COMM\\X.DAT"}, nullptr},  // an empty entry ends the search
        {"C:\\DOS;C:\\COMM;", {"C:\\COMM\\X.DAT"}, "C:\\COMM\\X.DAT"},
        {"C:\\DOS;C:\\COMM;", {}, nullptr},
        {"C:\\;D:", {"C:\\X.DAT"}, "C:\\X.DAT"},
        {"C:\\;D:", {"D:\\X.DAT"}, "D:X.DAT"},  // no backslash behind a colon
        {"C:\\DOS\\", {"C:\\DOS\\X.DAT"}, "C:\\DOS\\X.DAT"},
        {nullptr, {"C:\\DOS\\X.DAT"}, nullptr},
        {"", {"C:\\DOS\\X.DAT"}, nullptr},
    };
    for (const SearchCase& c : cases) {
        // Without a new machine the X.DAT that the first row leaves in C:\WORK would be found in
        // the current directory by the rows after it, whatever their PATH.
        fresh();
        make_directory("C:\\WORK");
        sim::set_current_directory('C', "WORK");
        mount('D');
        for (const char* file : c.at) {
            write_file(file, "x");
        }
        // A null path leaves the environment without PATH, while "" sets the variable to an empty
        // value; the search has to give up in both cases.
        if (c.path != nullptr) {
            sim::set_environment({std::string("PATH=") + c.path});
        }
        const char* found = process::find_on_path("X.DAT");
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << "PATH " << (c.path ? c.path : "(none)");
        } else {
            ASSERT_NE(found, nullptr) << "PATH " << (c.path ? c.path : "(none)");
            EXPECT_STREQ(found, c.expected) << "PATH " << c.path;
        }
        // The search tries a name by opening it, so a hit must have its handle closed again before
        // the name is returned.
        EXPECT_EQ(sim::open_handles(), 0);
    }
}

TEST_F(Environment, FindOnPathPassesOverAnEntryTooLongForItsBuffer)
{
    const std::string too_long = "C:\\" + std::string(70, 'L');  // with \X.DAT and NUL: 81 bytes
    sim::set_environment({"PATH=" + too_long + ";C:\\COMM"});
    // The file lies in the second directory alone, so getting a name back shows that the long
    // entry was skipped and did not end the search.
    write_file("C:\\COMM\\X.DAT", "x");
    const char* found = process::find_on_path("X.DAT");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "C:\\COMM\\X.DAT");
}

TEST_F(Environment, FindOnPathStopsAtOnceWhenAnOpenSaysStop)
{
    // C:\COMM does hold the file, so the null result can come only from the search ending at the
    // refused open, not from looking everywhere in vain.
    sim::set_environment({"PATH=C:\\DOS;C:\\COMM"});
    write_file("C:\\COMM\\X.DAT", "x");
    sim::fail_opens_of("C:\\DOS\\X.DAT", 0xC8);
    EXPECT_EQ(process::find_on_path("X.DAT"), nullptr);

    // Any other refusal only passes the directory over.
    sim::fail_opens_of("C:\\DOS\\X.DAT", 0x05);
    const char* found = process::find_on_path("X.DAT");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "C:\\COMM\\X.DAT");
}

// `result` is what the caller's buffer holds afterwards, checked for failures as well as for
// successes.
struct FullPathCase {
    std::string name;
    std::string result;
    process::FullPath status;
};

TEST_F(Environment, FullPathNameResolvesAgainstTheCurrentDrive)
{
    make_directory("C:\\COMM");
    sim::set_current_directory('C', "COMM");
    mount('A');
    make_directory("A:\\UTIL");
    sim::set_current_directory('A', "UTIL");
    const std::string untouched = "untouched";
    const std::string name_71(71, 'N');  // C:\COMM\ + 71 = 79 characters
    const FullPathCase cases[] = {
        {"BRINDEXT.DAT", "C:\\COMM\\BRINDEXT.DAT", FullPath::ok},
        {"..\\x.dat", "C:\\X.DAT", FullPath::ok},
        {"\\dos\\.\\x", "C:\\DOS\\X", FullPath::ok},
        {"a:x", "A:\\UTIL\\X", FullPath::ok},
        {"C:\\..\\x", "C:\\X", FullPath::ok},
        {".profile", untouched, FullPath::bad_dot},
        {"C:\\", "C:\\", FullPath::ok},
        {"C:\\DOS\\", "C:\\DOS", FullPath::ok},
        {"C:\\DOS\\X:\\", "C:\\DOS\\X:", FullPath::ok},  // only the root keeps its backslash
        {"C:\\A\\B\\..\\..\\..\\X", "C:\\X", FullPath::ok},
        {"C:\\A\\\\B\\.\\.\\C", "C:\\A\\B\\C", FullPath::ok},
        {"C:\\A\\..", "C:\\", FullPath::ok},
        {"C:\\A\\.", "C:\\A", FullPath::ok},
        {"X\\...", untouched, FullPath::bad_dot},
        {"", "C:\\COMM", FullPath::ok},
        {name_71, "C:\\COMM\\" + name_71, FullPath::ok},
        {name_71 + "N", "C:\\COMM\\" + name_71, FullPath::too_long},
        {std::string(141, 'W'), untouched, FullPath::unusable},  // one more than the work area holds
        {"Q:X", untouched, FullPath::unusable},                  // a drive without a current directory
        {"1:X", untouched, FullPath::unusable},
    };
    for (const FullPathCase& c : cases) {
        // The buffer is filled anew for each name, so a failure that must not write to it shows up
        // as a changed "untouched".
        char result[80] = "untouched";
        const FullPath status = process::full_path_name(c.name.c_str(), result);
        EXPECT_EQ(status, c.status) << "name \"" << c.name << "\"";
        EXPECT_EQ(std::string(result), c.result) << "name \"" << c.name << "\"";
    }
}

TEST_F(Environment, FullPathNameAtTheRootOfADrive)
{
    // The root already ends in a backslash, so joining the name must not add a second one. A: is
    // mounted here without choosing a directory on it.
    mount('A');
    char result[80] = {};
    EXPECT_EQ(process::full_path_name("a:x", result), FullPath::ok);
    EXPECT_STREQ(result, "A:\\X");
}

}  // namespace
