// BRINDEXT.DAT: which file is loaded, what the table then holds, and what a
// save leaves on the disk, down to the byte.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "tests/host/config_images.h"
#include "tests/host/sim_pc.h"

namespace {

using testing_support::SimPc;

namespace ci = config_images;
const std::string header = ci::header();
const std::string default_bytes = ci::default_record();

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

std::string table_bytes()
{
    return std::string(reinterpret_cast<const char*>(config::protocol_table), config::table_size);
}

std::string slot_bytes(int slot)
{
    return table_bytes().substr(static_cast<size_t>(slot) * ci::record_size, ci::record_size);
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
    EXPECT_EQ(first_difference(table_bytes(), ci::defaults().substr(ci::header_size)), "");
    EXPECT_STREQ(config::config_path, "BRINDEXT.DAT");

    EXPECT_EQ(config::save_config(), 0u);
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), ci::defaults()), "");
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
    EXPECT_EQ(listing("C:\\TOOLS"), "");
}

// Whatever a slot held before, the reset leaves the default's bytes, as
// the table and the working copy hold them before any file is read.
TEST_F(ConfigFile, ResetSlotGivesTheDefaultRecordWhateverItHeld)
{
    memset(&config::protocol_table[3], 0xA5, sizeof(config::ProtocolRecord));
    config::reset_slot(3);
    EXPECT_EQ(slot_bytes(3), default_bytes);
    EXPECT_EQ(memcmp(&config::protocol_table[3], &config::default_record, sizeof(config::ProtocolRecord)), 0);

    memset(&config::current_protocol, 0xA5, sizeof(config::current_protocol));
    config::load_config();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&config::current_protocol), ci::record_size), default_bytes);
}

TEST_F(ConfigFile, RightFileIsLoadedWholeAndSavedBackInPlace)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", ci::lettered());
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), ci::lettered().substr(ci::header_size)), "");

    // An edit of slot C reaches the file at its record.
    strcpy(config::protocol_table[2].name, "Changed");
    EXPECT_EQ(config::save_config(), 0u);
    const std::string saved = read_file("C:\\WORK\\BRINDEXT.DAT");
    ASSERT_EQ(saved.size(), 4159u);
    EXPECT_EQ(saved.substr(ci::slot_at(2), 8), std::string("Changed\0", 8));
    EXPECT_EQ(saved.substr(0, ci::slot_at(2)), ci::lettered().substr(0, ci::slot_at(2)));
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
}

TEST_F(ConfigFile, FileAlongPathIsLoadedAndRewrittenWhereItWasFound)
{
    write_file("C:\\TOOLS\\BRINDEXT.DAT", ci::lettered());
    config::load_config();
    EXPECT_STREQ(config::config_path, "C:\\TOOLS\\BRINDEXT.DAT");
    EXPECT_EQ(slot_bytes(14), ci::lettered().substr(ci::slot_at(14)));

    EXPECT_EQ(config::save_config(), 0u);
    EXPECT_EQ(first_difference(read_file("C:\\TOOLS\\BRINDEXT.DAT"), ci::lettered()), "");
    EXPECT_EQ(listing("C:\\WORK"), "");
    EXPECT_EQ(listing("C:\\TOOLS"), "BRINDEXT.DAT");
}

TEST_F(ConfigFile, LongerFileUsesItsFirst4159BytesAndTheSaveCutsIt)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", ci::lettered() + std::string(900, 'x'));
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), ci::lettered().substr(ci::header_size)), "");
    EXPECT_EQ(config::save_config(), 0u);
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), ci::lettered()), "");
}

TEST_F(ConfigFile, ShortTableKeepsTheBytesReadThenDefaultsAndSavesInTheCurrentDirectory)
{
    const std::string short_file = ci::lettered().substr(0, ci::header_size + 1000);
    write_file("C:\\TOOLS\\BRINDEXT.DAT", short_file);
    config::load_config();
    EXPECT_EQ(table_bytes().substr(0, 3 * ci::record_size),
              ci::lettered().substr(ci::header_size, 3 * ci::record_size));
    EXPECT_EQ(slot_bytes(3), ci::lettered().substr(ci::slot_at(3), 232) + default_bytes.substr(232));
    for (int slot = 4; slot < 15; ++slot) {
        EXPECT_EQ(slot_bytes(slot), default_bytes) << "slot " << slot;
    }
    EXPECT_STREQ(config::config_path, "BRINDEXT.DAT");

    EXPECT_EQ(config::save_config(), 0u);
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
             std::string f = ci::lettered();
             f[318] = 1;
             return f;
         }},
        {"another version",
         [] {
             std::string f = ci::lettered();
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
        EXPECT_EQ(first_difference(table_bytes(), ci::defaults().substr(ci::header_size)), "") << c.what;
        EXPECT_STREQ(config::config_path, "BRINDEXT.DAT") << c.what;
        EXPECT_EQ(config::save_config(), 0u);
        EXPECT_EQ(first_difference(read_file("C:\\TOOLS\\BRINDEXT.DAT"), c.file()), "") << c.what;
        EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), ci::defaults()), "") << c.what;
    }
}

TEST_F(ConfigFile, FoundFileThatCannotBeOpenedIsNeverWrittenOver)
{
    write_file("C:\\TOOLS\\BRINDEXT.DAT", ci::lettered());
    // Opens: the searches for the save's two companions and for the file,
    // each in C:\WORK and C:\TOOLS, then the load's.
    sim::fail_call(0x3D, 0x05, 6);
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), ci::defaults().substr(ci::header_size)), "");
    EXPECT_STREQ(config::config_path, "C:\\TOOLS\\BRINDEXT.DAT");

    EXPECT_EQ(config::save_config(), platform::dos_error::access_denied);
    EXPECT_EQ(first_difference(read_file("C:\\TOOLS\\BRINDEXT.DAT"), ci::lettered()), "");
    EXPECT_EQ(listing("C:\\TOOLS"), "BRINDEXT.DAT");
    EXPECT_EQ(listing("C:\\WORK"), "");
}

TEST_F(ConfigFile, SavedFileReadsBackAsTheSameTable)
{
    config::load_config();
    strcpy(config::protocol_table[0].send.command, std::string(108, 'S').c_str());
    config::protocol_table[14].friendly = 'Y';
    const std::string edited = table_bytes();
    EXPECT_EQ(config::save_config(), 0u);

    config::current_protocol = config::default_record;
    config::load_config();
    EXPECT_EQ(first_difference(table_bytes(), edited), "");
    EXPECT_EQ(sim::open_handles(), 0);
}

struct FailedSaveCase {
    const char* what;
    std::function<void()> arrange;
    uint16_t error;  // what the save gives
};

// Whatever goes wrong during a save, the good file is still there, byte for
// byte, and no scratch file is left beside it.
TEST_F(ConfigFile, FailedSaveLeavesTheOldFileIntact)
{
    const FailedSaveCase cases[] = {
        {"disk full", [] { sim::set_free_bytes('C', 2000); }, config::disk_full},
        {"disk one byte short of a second copy", [] { sim::set_free_bytes('C', 4158); }, config::disk_full},
        {"create refused", [] { sim::fail_call(0x5B, 0x05); }, 0x05},
        {"create finds another save's copy", [] { sim::fail_call(0x5B, 0x50); }, 0x05},
        {"write fails", [] { sim::fail_call(0x40, 0x1D, 1); }, 0x1D},
        {"close fails", [] { sim::fail_call(0x3E, 0x05); }, 0x05},
        {"old file cannot be moved aside", [] { sim::fail_call(0x56, 0x05); }, 0x05},
        {"new file cannot take the name", [] { sim::fail_call(0x56, 0x13, 1); }, 0x13},
    };
    for (const FailedSaveCase& c : cases) {
        fresh();
        write_file("C:\\WORK\\BRINDEXT.DAT", ci::lettered());
        config::load_config();
        strcpy(config::protocol_table[0].name, "Edited");
        c.arrange();
        EXPECT_EQ(config::save_config(), c.error) << c.what;
        EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), ci::lettered()), "") << c.what;
        EXPECT_EQ(config::protocol_table[0].name, std::string("Edited")) << c.what;
        EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT") << c.what;
    }
}

TEST_F(ConfigFile, ReadOnlyFileIsNotReplaced)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", ci::lettered());
    config::load_config();
    ASSERT_TRUE(platform::dos_set_attributes("C:\\WORK\\BRINDEXT.DAT", platform::file_attribute::read_only).ok());
    strcpy(config::protocol_table[0].name, "Edited");
    EXPECT_EQ(config::save_config(), platform::dos_error::access_denied);
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), ci::lettered()), "");
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
}

TEST_F(ConfigFile, SaveOnAFullDiskWithoutAnOldFileLeavesNothing)
{
    sim::set_free_bytes('C', 1000);
    config::load_config();
    EXPECT_EQ(config::save_config(), config::disk_full);
    EXPECT_EQ(listing("C:\\WORK"), "");
}

// ---- A save cut off at any moment (a crash, a reset, a killed terminal) ----

struct Crash {};

[[noreturn]] void crash(const char*)
{
    throw Crash{};
}

// The DOS functions of a save and of a start's look for BRINDEXT.DAT.
constexpr uint8_t save_functions[] = {0x43, 0x5B, 0x40, 0x68, 0x3E, 0x56, 0x0D, 0x41};
constexpr uint8_t start_functions[] = {0x3D, 0x3F, 0x3E, 0x43, 0x56, 0x41};

struct CallCounts {
    unsigned of[256] = {};
    static CallCounts now()
    {
        CallCounts c;
        for (unsigned f = 0; f < 256; ++f) {
            c.of[f] = sim::call_count(static_cast<uint8_t>(f));
        }
        return c;
    }
};

// Where the file lies before the save: in the current directory, along
// PATH, or nowhere yet.
struct CrashSetting {
    const char* what;
    const char* file;  // nullptr: none
    const char* directory;
};

constexpr CrashSetting crash_settings[] = {
    {"a file in the current directory", "C:\\WORK\\BRINDEXT.DAT", "C:\\WORK"},
    {"a file along PATH", "C:\\TOOLS\\BRINDEXT.DAT", "C:\\TOOLS"},
    {"no file yet", nullptr, "C:\\WORK"},
};

class CutOffSave : public ConfigFile {
protected:
    // The table loaded, slot A then renamed: old_table and new_table.
    void prepare(const CrashSetting& setting)
    {
        TearDown();
        SetUp();
        if (setting.file != nullptr) {
            write_file(setting.file, ci::lettered());
        }
        config::current_protocol = config::default_record;
        config::load_config();
        old_table = table_bytes();
        strcpy(config::protocol_table[0].name, "Edited");
        new_table = table_bytes();
    }
    // A run cut off at the `skip`+1st further call of `function`.
    template <typename Run>
    static void cut_off(uint8_t function, unsigned skip, Run run)
    {
        sim::set_fault_handler(crash);
        sim::fault_at_call(function, skip);
        EXPECT_THROW(run(), Crash);
        sim::set_fault_handler(nullptr);
    }
    // The next start: what it loads, and that it leaves only BRINDEXT.DAT.
    std::string start_again(const CrashSetting& setting, const std::string& what)
    {
        config::current_protocol = config::default_record;
        config::load_config();
        const std::string loaded = table_bytes();
        const bool saved = exists(std::string(setting.directory) + "\\BRINDEXT.DAT");
        EXPECT_EQ(listing(setting.directory), saved ? "BRINDEXT.DAT" : "") << what;
        EXPECT_EQ(listing(setting.directory == std::string("C:\\WORK") ? "C:\\TOOLS" : "C:\\WORK"), "") << what;
        EXPECT_TRUE(loaded == old_table || loaded == new_table) << what << ": neither table";
        return loaded;
    }

    static void nothing() {}
    static void save() { static_cast<void>(config::save_config()); }
    // For each call of `functions` that `measured` makes after prepare()
    // and `before`: body(function, k, "call k+1 of function F in SETTING")
    // after a fresh prepare() and `before`.
    template <size_t N, typename Before, typename Measured, typename Body>
    void each_call(const CrashSetting& setting, const uint8_t (&functions)[N], Before before, Measured measured,
                   Body body)
    {
        prepare(setting);
        before();
        const CallCounts counted_from = CallCounts::now();
        measured();
        const CallCounts counted_to = CallCounts::now();
        for (const uint8_t function : functions) {
            for (unsigned k = 0; k < counted_to.of[function] - counted_from.of[function]; ++k) {
                prepare(setting);
                before();
                body(
                    function, k,
                    "call " + std::to_string(k + 1) + " of function " + std::to_string(function) + ", " + setting.what);
            }
        }
    }

    std::string old_table;
    std::string new_table;
};

// Every call the save makes is in turn the moment of the cut: the next
// start loads the old table or the new one, never the defaults over a
// file, and leaves no companion behind.
TEST_F(CutOffSave, AtEveryCallTheNextStartLoadsTheOldOrTheNewTable)
{
    for (const CrashSetting& setting : crash_settings) {
        int old_seen = 0;
        int new_seen = 0;
        each_call(setting, save_functions, nothing, save, [&](uint8_t function, unsigned k, const std::string& at) {
            cut_off(function, k, save);
            const std::string loaded = start_again(setting, "cut at " + at);
            old_seen += loaded == old_table ? 1 : 0;
            new_seen += loaded == new_table ? 1 : 0;
        });
        EXPECT_GT(old_seen, 0) << setting.what;
        EXPECT_GT(new_seen, 0) << setting.what;
    }
}

// In the order a disk cache must see it: the new copy whole and committed
// before any rename, DOS's buffers flushed after the last one while the
// old copy is still there to fall back on.
TEST_F(CutOffSave, TheNewCopyIsCommittedBeforeTheRenamesAndFlushedAfterThem)
{
    for (const CrashSetting& setting : crash_settings) {
        const std::string directory = setting.directory;
        const bool had_file = setting.file != nullptr;
        prepare(setting);
        const unsigned renames = sim::call_count(0x56);
        cut_off(0x68, 0, save);
        EXPECT_EQ(sim::call_count(0x56), renames) << setting.what;
        EXPECT_EQ(listing(directory), had_file ? "BRINDEXT.DAT BRINDEXT.NEW" : "BRINDEXT.NEW") << setting.what;
        EXPECT_EQ(first_difference(read_file(directory + "\\BRINDEXT.NEW"), header + new_table), "") << setting.what;
        prepare(setting);
        cut_off(0x0D, 0, save);
        EXPECT_EQ(sim::call_count(0x56), renames + (had_file ? 2 : 1)) << setting.what;
        EXPECT_EQ(listing(directory), had_file ? "BRINDEXT.DAT BRINDEXT.OLD" : "BRINDEXT.DAT") << setting.what;
        EXPECT_EQ(first_difference(read_file(directory + "\\BRINDEXT.DAT"), header + new_table), "") << setting.what;
    }
}

// A DOS before 3.3 has no commit: the save goes on without it.
TEST_F(ConfigFile, WithoutCommitTheSaveGoesOn)
{
    write_file("C:\\WORK\\BRINDEXT.DAT", ci::lettered());
    config::load_config();
    strcpy(config::protocol_table[0].name, "Edited");
    const std::string edited = header + table_bytes();
    sim::fail_call(0x68, 0x01);
    EXPECT_EQ(config::save_config(), 0);
    EXPECT_EQ(sim::call_count(0x68), 1u);
    EXPECT_EQ(first_difference(read_file("C:\\WORK\\BRINDEXT.DAT"), edited), "");
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
}

// A cut while the start settles a save cut between its renames is
// followed by a start that does.
TEST_F(CutOffSave, CutBetweenTheRenamesThenAgainWhileTheStartSettlesIt)
{
    // The second rename: the old file aside, the new copy not yet in.
    const auto cut_between_renames = [] { cut_off(0x56, 1, save); };
    for (const CrashSetting& setting : crash_settings) {
        if (setting.file == nullptr) {
            continue;  // one rename only
        }
        prepare(setting);
        cut_between_renames();
        ASSERT_EQ(listing(setting.directory), "BRINDEXT.NEW BRINDEXT.OLD") << setting.what;
        each_call(setting, start_functions, cut_between_renames, config::load_config,
                  [&](uint8_t function, unsigned k, const std::string& at) {
                      cut_off(function, k, config::load_config);
                      start_again(setting, "start cut at " + at);
                  });
    }
}

// A call that fails instead (DOS says no): the save says so, or the file
// holds the new table; the edits stay in memory either way.
TEST_F(CutOffSave, AFailureAtEveryCallIsToldOrTheSaveIsWhole)
{
    for (const CrashSetting& setting : crash_settings) {
        each_call(setting, save_functions, nothing, save, [&](uint8_t function, unsigned k, const std::string& at) {
            const std::string what = "failed " + at;
            sim::fail_call(function, platform::dos_error::access_denied, k);
            const uint16_t error = config::save_config();
            EXPECT_EQ(table_bytes(), new_table) << what;
            if (function != 0x3E) {  // a handle whose close failed stays open
                EXPECT_EQ(sim::open_handles(), 0) << what;
            }
            const std::string loaded = start_again(setting, what);
            if (error != 0) {
                EXPECT_EQ(error, platform::dos_error::access_denied) << what;
                EXPECT_TRUE(loaded == old_table) << what << ": a failed save changed the file";
            } else {
                EXPECT_TRUE(loaded == new_table) << what << ": a save that said yes did not save";
            }
        });
    }
}

// Another program saving while this one's save was cut off at any call:
// either that save goes through or it says no, and the next start has
// one of the tables whole.
TEST_F(CutOffSave, ASecondSaveOverTheRemainsOfACutOffOneKeepsATableWhole)
{
    for (const CrashSetting& setting : crash_settings) {
        each_call(setting, save_functions, nothing, save, [&](uint8_t function, unsigned k, const std::string& at) {
            const std::string what = "first save cut at " + at;
            cut_off(function, k, save);
            strcpy(config::protocol_table[1].name, "Second");
            const std::string second_table = table_bytes();
            const uint16_t error = config::save_config();
            config::current_protocol = config::default_record;
            config::load_config();
            const std::string loaded = table_bytes();
            if (error == 0) {
                EXPECT_TRUE(loaded == second_table) << what << ": the second save said yes";
            } else {
                EXPECT_TRUE(loaded == old_table || loaded == new_table) << what << ": neither table";
            }
            const bool saved = exists(std::string(setting.directory) + "\\BRINDEXT.DAT");
            EXPECT_EQ(listing(setting.directory), saved ? "BRINDEXT.DAT" : "") << what;
        });
    }
}

}  // namespace
