// BRINDEXT.DAT: which file is loaded, what the table then holds, and what a
// save leaves on the disk, down to the byte.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "tests/host/sim_pc.h"

namespace {

using testing_support::SimPc;

const std::string header = [] {
    std::string h = "Brindlecom external protocol configuration file, version 1.0\r\n\x1a";
    h.resize(319, '\0');
    return h;
}();

std::string record(const std::string& name, const std::string& send = "", const std::string& receive = "")
{
    std::string r(256, '\0');
    r.replace(0, name.size(), name);
    r[27] = 'N';
    r.replace(28, send.size(), send);
    r[140] = 'Y';
    r[141] = 'N';
    r.replace(142, receive.size(), receive);
    r[254] = 'Y';
    r[255] = 'N';
    return r;
}

const std::string default_bytes = record("       (Not defined)");

// "" when the two are equal, else where they first differ: file images are
// too long to print whole.
std::string first_difference(const std::string& got, const std::string& expected)
{
    if (got == expected) {
        return "";
    }
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        ++at;
    }
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at byte " + std::to_string(at);
}

// A file of 15 records whose names tell the slots apart.
std::string lettered_file()
{
    std::string f = header;
    for (char slot = 'A'; slot <= 'O'; ++slot) {
        f += record(std::string("Protocol ") + slot, std::string("SEND ") + slot, std::string("RECV ") + slot);
    }
    return f;
}

std::string defaults_file()
{
    std::string f = header;
    for (int i = 0; i < 15; ++i) {
        f += default_bytes;
    }
    return f;
}

std::string table_bytes()
{
    return std::string(reinterpret_cast<const char*>(config::protocol_table), config::table_size);
}

std::string slot_bytes(int slot)
{
    return table_bytes().substr(slot * 256, 256);
}

class ConfigFile : public SimPc {
protected:
    void SetUp() override
    {
        SimPc::SetUp();
        make_directory("C:\\WORK");
        make_directory("C:\\TOOLS");
        sim::set_current_directory('C', "WORK");
        sim::set_environment({"PATH=C:\\TOOLS"});
    }
};

TEST_F(ConfigFile, NoFileGivesDefaultsAndTheSaveMakesOneInTheCurrentDirectory)
{
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), defaults_file().substr(319)), "");
    EXPECT_STREQ(config::config_path, "BRINDEXT.DAT");

    config::save_config();
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), defaults_file()), "");
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
    EXPECT_EQ(listing("C:\\TOOLS"), "");
}

TEST_F(ConfigFile, RightFileIsLoadedWholeAndSavedBackInPlace)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", lettered_file());
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), lettered_file().substr(319)), "");

    // An edit of slot C reaches the file at 319 + 2 x 256.
    strcpy(config::protocol_table[2].name, "Changed");
    config::save_config();
    const std::string saved = read_file("C:\\WORK\\BRINDEXT.DAT");
    ASSERT_EQ(saved.size(), 4159u);
    EXPECT_EQ(saved.substr(319 + 2 * 256, 8), std::string("Changed\0", 8));
    EXPECT_EQ(saved.substr(0, 319 + 2 * 256), lettered_file().substr(0, 319 + 2 * 256));
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
}

TEST_F(ConfigFile, FileAlongPathIsLoadedAndRewrittenWhereItWasFound)
{
    write_file("C:\\TOOLS\\BRINDEXT.DAT", lettered_file());
    config::load_config();
    EXPECT_STREQ(config::config_path, "C:\\TOOLS\\BRINDEXT.DAT");
    EXPECT_EQ(slot_bytes(14), lettered_file().substr(319 + 14 * 256));

    config::save_config();
    EXPECT_EQ(first_difference(read_file("C:\\TOOLS\\BRINDEXT.DAT"), lettered_file()), "");
    EXPECT_EQ(listing("C:\\WORK"), "");
    EXPECT_EQ(listing("C:\\TOOLS"), "BRINDEXT.DAT");
}

TEST_F(ConfigFile, LongerFileUsesItsFirst4159BytesAndTheSaveCutsIt)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", lettered_file() + std::string(900, 'x'));
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), lettered_file().substr(319)), "");
    config::save_config();
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), lettered_file()), "");
}

TEST_F(ConfigFile, ShortTableKeepsTheBytesReadThenDefaultsAndSavesInTheCurrentDirectory)
{
    const std::string short_file = lettered_file().substr(0, 319 + 1000);
    write_file("C:\\TOOLS\\BRINDEXT.DAT", short_file);
    config::load_config();
    EXPECT_EQ(table_bytes().substr(0, 3 * 256), lettered_file().substr(319, 3 * 256));
    EXPECT_EQ(slot_bytes(3), lettered_file().substr(319 + 3 * 256, 232) + default_bytes.substr(232));
    for (int slot = 4; slot < 15; ++slot) {
        EXPECT_EQ(slot_bytes(slot), default_bytes) << "slot " << slot;
    }
    EXPECT_STREQ(config::config_path, "BRINDEXT.DAT");

    config::save_config();
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), header + table_bytes()), "");
    EXPECT_EQ(first_difference(read_file("C:\\TOOLS\\BRINDEXT.DAT"), short_file), "");
}

struct RejectedCase {
    const char* what;
    std::function<std::string()> file;
};

TEST_F(ConfigFile, RejectedFileGivesDefaultsAndIsLeftAlone)
{
    const RejectedCase cases[] = {
        {"one non-zero byte in the header's zero area",
         [] {
             std::string f = lettered_file();
             f[318] = 1;
             return f;
         }},
        {"another version",
         [] {
             std::string f = lettered_file();
             f[58] = '2';
             return f;
         }},
        {"a short header", [] { return header.substr(0, 200); }},
        {"an empty file", [] { return std::string(); }},
    };
    for (const RejectedCase& c : cases) {
        fresh();
        write_file("C:\\TOOLS\\BRINDEXT.DAT", c.file());
        config::load_config();
        EXPECT_EQ(first_difference(table_bytes(), defaults_file().substr(319)), "") << c.what;
        EXPECT_STREQ(config::config_path, "BRINDEXT.DAT") << c.what;
        config::save_config();
        EXPECT_EQ(first_difference(read_file("C:\\TOOLS\\BRINDEXT.DAT"), c.file()), "") << c.what;
        EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), defaults_file()), "") << c.what;
    }
}

TEST_F(ConfigFile, FoundFileThatCannotBeOpenedIsNeverWrittenOver)
{
    write_file("C:\\TOOLS\\BRINDEXT.DAT", lettered_file());
    // Opens: the search's in C:\WORK (absent), its in C:\TOOLS, then the load's.
    sim::fail_call(0x3D, 0x05, 2);
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), defaults_file().substr(319)), "");
    EXPECT_STREQ(config::config_path, "C:\\TOOLS\\BRINDEXT.DAT");

    config::save_config();
    EXPECT_EQ(first_difference(read_file("C:\\TOOLS\\BRINDEXT.DAT"), lettered_file()), "");
    EXPECT_EQ(listing("C:\\TOOLS"), "BRINDEXT.DAT");
    EXPECT_EQ(listing("C:\\WORK"), "");
}

TEST_F(ConfigFile, SavedFileReadsBackAsTheSameTable)
{
    config::load_config();
    strcpy(config::protocol_table[0].send.command, std::string(108, 'S').c_str());
    config::protocol_table[14].friendly = 'Y';
    const std::string edited = table_bytes();
    config::save_config();

    config::current_protocol = config::default_record;
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), edited), "");
    EXPECT_EQ(sim::open_handles(), 0);
}

struct FailedSaveCase {
    const char* what;
    std::function<void()> arrange;
};

// Whatever goes wrong during a save, the good file is still there, byte for
// byte, and no scratch file is left beside it.
TEST_F(ConfigFile, FailedSaveLeavesTheOldFileIntact)
{
    const FailedSaveCase cases[] = {
        {"disk full", [] { sim::set_free_bytes('C', 2000); }},
        {"disk one byte short of a second copy", [] { sim::set_free_bytes('C', 4158); }},
        {"create refused", [] { sim::fail_call(0x5A, 0x05); }},
        {"write fails", [] { sim::fail_call(0x40, 0x05, 1); }},
        {"close fails", [] { sim::fail_call(0x3E, 0x05); }},
        {"old file cannot be moved aside", [] { sim::fail_call(0x56, 0x05); }},
        {"new file cannot take the name", [] { sim::fail_call(0x56, 0x05, 1); }},
    };
    for (const FailedSaveCase& c : cases) {
        fresh();
        write_file("C:\\WORK\\BRINDEXT.DAT", lettered_file());
        config::load_config();
        strcpy(config::protocol_table[0].name, "Edited");
        c.arrange();
        config::save_config();
        EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), lettered_file()), "") << c.what;
        EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT") << c.what;
    }
}

TEST_F(ConfigFile, ReadOnlyFileIsNotReplaced)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", lettered_file());
    config::load_config();
    ASSERT_TRUE(platform::dos_set_attributes("C:\\WORK\\BRINDEXT.DAT", platform::file_attribute::read_only).ok());
    strcpy(config::protocol_table[0].name, "Edited");
    config::save_config();
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), lettered_file()), "");
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
}

TEST_F(ConfigFile, SaveOnAFullDiskWithoutAnOldFileLeavesNothing)
{
    sim::set_free_bytes('C', 1000);
    config::load_config();
    config::save_config();
    EXPECT_EQ(listing("C:\\WORK"), "");
}

}  // namespace
