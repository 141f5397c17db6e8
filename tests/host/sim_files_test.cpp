// The simulated PC's drives and files, seen through the DOS calls the
// program makes, checked against the bytes and names on the host.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/host/config_images.h"
#include "tests/host/sim_files.h"

namespace {

using testing_support::Outcome;
using testing_support::outcome;
using testing_support::SimFiles;
namespace fs = std::filesystem;
using platform::DosResult;
using platform::FarPtr;
namespace dos_error = platform::dos_error;

// DOS error numbers, compared straight with DosResult::error beside the ones platform::dos_error
// names.
constexpr uint16_t invalid_handle = 0x06;
constexpr uint16_t invalid_access_code = 0x0C;
constexpr uint16_t invalid_drive = 0x0F;
constexpr uint16_t not_same_device = 0x11;
constexpr uint16_t write_fault = 0x1D;

// The attributes count only where error is 0; rows that expect a failure leave them 0 and the loop
// does not look at them.
struct PathCase {
    const char* path;
    uint16_t error;
    uint16_t attributes;
};

// Looks up each spelling with the get-attributes call, which opens nothing, so a row tests path
// resolution alone. Error 2 means the folder was reached but the last name was not found; error 3
// means the way to it broke earlier, at a folder, a drive or the syntax.
TEST_F(SimFiles, PathsResolveAsDosResolvesThem)
{
    write_file("C:\\COMM\\DATA.TXT", "x");
    // The target of the LONGNAMES.TEXT row: the name is cut to eight letters and the extension to
    // three, which gives LONGNAME.TEX.
    write_file("C:\\COMM\\LONGNAME.TEX", "x");
    write_file("C:\\README", "x");
    // Host names in lower case must be found through any DOS spelling, while longfilename.txt fits
    // no 8.3 name and so stays out of the program's sight.
    write_file("C:\\COMM\\lower.txt", "x");
    write_file("C:\\COMM\\longfilename.txt", "x");
    sim::set_current_directory('C', "COMM");
    // D: is mounted but has no COMM folder, so the D: row fails with 3 for want of the folder, and
    // the E: row fails with 3 for want of the drive.
    mount('D');

    // The same fault gives another error by its place: a wildcard in the last name is 2, one in a
    // folder name is 3. A file used as a folder, a step above the root, a forward slash, a doubled
    // or trailing backslash and the bare root are 3 as well. Attribute 0x20 is the archive bit of
    // a plain file, 0x10 marks a directory.
    const PathCase cases[] = {
        {"C:\\COMM\\DATA.TXT", 0, 0x20},
        {"c:\\comm\\data.txt", 0, 0x20},
        {"DATA.TXT", 0, 0x20},  // the drive's current directory
        {"C:DATA.TXT", 0, 0x20},
        {"\\COMM\\DATA.TXT", 0, 0x20},
        {"..\\README", 0, 0x20},
        {".\\..\\COMM\\.\\DATA.TXT", 0, 0x20},
        {"C:\\COMM", 0, 0x10},
        {"C:\\COMM\\.", 0, 0x10},
        {"C:\\COMM\\LONGNAMES.TEXT", 0, 0x20},  // cut to 8.3
        {"C:\\COMM\\LOWER.TXT", 0, 0x20},
        {"C:\\COMM\\LONGFILENAME.TXT", 2, 0},  // no 8.3 name on the host
        {"C:\\COMM\\NOPE.TXT", 2, 0},
        {"C:\\COMM\\DATA?.TXT", 2, 0},
        {"C:\\NOPE\\DATA.TXT", 3, 0},
        {"C:\\README\\DATA.TXT", 3, 0},
        {"C:\\..\\README", 3, 0},
        {"C:/COMM/DATA.TXT", 3, 0},
        {"C:\\COMM\\\\DATA.TXT", 3, 0},
        {"C:\\COMM\\", 3, 0},
        {"C:\\", 3, 0},
        {"C:\\CO*\\DATA.TXT", 3, 0},
        {"D:\\COMM\\DATA.TXT", 3, 0},  // another drive, another folder
        {"E:\\README", 3, 0},          // not mounted
    };
    for (const PathCase& c : cases) {
        const DosResult result = platform::dos_get_attributes(c.path);
        EXPECT_EQ(result.error, c.error) << c.path;
        if (c.error == 0) {
            EXPECT_EQ(result.value, c.attributes) << c.path;
        }
    }
}

TEST_F(SimFiles, CreateWritesUpperCaseNamesAndTruncates)
{
    write_file("C:\\OLD.TXT", "old contents");
    make_directory("C:\\COMM");

    // The path is typed in lower case on purpose: the listing further down must show NEW.DAT, so a
    // host that tells case apart still gets the name DOS would store.
    const DosResult created = platform::dos_create("c:\\comm\\new.dat", 0);
    ASSERT_TRUE(created.ok());
    // Handles 0 to 4 belong to the standard devices DOS opens for a program, so the first file
    // gets 5.
    EXPECT_EQ(created.value, 5);
    EXPECT_EQ(write_text(created.value, "hello").value, 5);
    // On the host already, before the close.
    EXPECT_EQ(read_file("C:\\COMM\\NEW.DAT"), "hello");
    EXPECT_TRUE(platform::dos_close(created.value).ok());
    EXPECT_EQ(listing("C:\\COMM"), "NEW.DAT");

    // Creating over an existing file empties it at once. The host file is read before anything is
    // written, so the old contents must go with the create itself and not with the first write.
    const DosResult again = platform::dos_create("C:\\OLD.TXT", 0);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(read_file("C:\\OLD.TXT"), "");
    EXPECT_EQ(write_text(again.value, "new").value, 3);
    platform::dos_close(again.value);
    EXPECT_EQ(read_file("C:\\OLD.TXT"), "new");

    const DosResult opened = platform::dos_open("C:\\COMM\\NEW.DAT", 0);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(read_all(opened.value), "hello");
    platform::dos_close(opened.value);
    EXPECT_EQ(sim::open_handles(), 0);
}

// A DOS program has twenty handles by default, 0 to 4 taken by the standard devices, which leaves
// 5 to 19: fifteen opens succeed, even of one and the same file, and the sixteenth fails.
TEST_F(SimFiles, FifteenHandlesFromFiveToNineteen)
{
    write_file("C:\\A.TXT", "a");
    for (uint16_t expected = 5; expected <= 19; ++expected) {
        EXPECT_EQ(platform::dos_open("C:\\A.TXT", 0).value, expected);
    }
    EXPECT_EQ(sim::open_handles(), 15);
    EXPECT_EQ(platform::dos_open("C:\\A.TXT", 0).error, dos_error::too_many_open_files);
    // The handle table must be checked before the host is touched: a create that finds no free
    // handle may not leave an empty B.TXT behind.
    EXPECT_EQ(platform::dos_create("C:\\B.TXT", 0).error, dos_error::too_many_open_files);
    EXPECT_FALSE(exists("C:\\B.TXT"));

    EXPECT_TRUE(platform::dos_close(12).ok());
    EXPECT_EQ(platform::dos_close(12).error, invalid_handle);
    // The lowest free handle comes first.
    EXPECT_EQ(platform::dos_open("C:\\A.TXT", 0).value, 12);

    char byte = 0;
    // Handle 20 is the first number past the table, so this checks the upper bound, where 12 above
    // checked a closed slot within it.
    EXPECT_EQ(platform::dos_close(20).error, invalid_handle);
    EXPECT_EQ(platform::dos_read(20, &byte, 1).error, invalid_handle);
    EXPECT_EQ(platform::dos_write(20, &byte, 1).error, invalid_handle);
}

TEST_F(SimFiles, AccessModesGuardReadsAndWrites)
{
    write_file("C:\\A.TXT", "abc");
    char byte = 'x';

    const uint16_t reading = platform::dos_open("C:\\A.TXT", 0).value;
    EXPECT_EQ(platform::dos_write(reading, &byte, 1).error, dos_error::access_denied);
    // A write of no bytes is not harmless: it cuts the file at the position. The access mode must
    // therefore be checked before the length, or a read-only handle could shorten the file.
    EXPECT_EQ(platform::dos_write(reading, &byte, 0).error, dos_error::access_denied);

    const uint16_t writing = platform::dos_open("C:\\A.TXT", 1).value;
    EXPECT_EQ(platform::dos_read(writing, &byte, 1).error, dos_error::access_denied);
    EXPECT_EQ(write_text(writing, "X").value, 1);

    // Each handle has its own position in the file. The write-only handle has put X at 0; this one
    // starts at 0 again, reads that X, moves to 1 and writes Y there, which turns "Xbc" into
    // "XYc".
    const uint16_t both = platform::dos_open("C:\\A.TXT", 2).value;
    EXPECT_EQ(platform::dos_read(both, &byte, 1).value, 1);
    EXPECT_EQ(byte, 'X');
    EXPECT_EQ(write_text(both, "Y").value, 1);
    EXPECT_EQ(read_file("C:\\A.TXT"), "XYc");

    // The low bits hold the access code, where 3 has no meaning. In 0x42 they hold 2, read and
    // write, and the 0x40 above them is a sharing mode that must not make the open fail.
    EXPECT_EQ(platform::dos_open("C:\\A.TXT", 3).error, invalid_access_code);
    // Sharing bits above the access code.
    EXPECT_EQ(platform::dos_open("C:\\A.TXT", 0x42).error, 0);
}

TEST_F(SimFiles, ReadOnlyFilesRefuseChangesButMayBeRenamed)
{
    write_file("C:\\RO.TXT", "keep");
    // Clears the write bits on the host. Root may write a file whatever its mode, so when the
    // tests run as root these refusals have to come from the simulation looking at the mode, not
    // from the host's own open.
    make_read_only("C:\\RO.TXT");

    // 0x21 is the archive bit 0x20 with the read-only bit 0x01.
    EXPECT_EQ(platform::dos_get_attributes("C:\\RO.TXT").value, 0x21);
    EXPECT_EQ(platform::dos_create("C:\\RO.TXT", 0).error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_open("C:\\RO.TXT", 1).error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_open("C:\\RO.TXT", 2).error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_delete("C:\\RO.TXT").error, dos_error::access_denied);
    EXPECT_EQ(read_file("C:\\RO.TXT"), "keep");

    const DosResult reading = platform::dos_open("C:\\RO.TXT", 0);
    ASSERT_TRUE(reading.ok());
    platform::dos_close(reading.value);

    // A rename changes the folder entry and not the contents, so the read-only bit does not stop
    // it, and the bit goes along to the new name.
    EXPECT_TRUE(platform::dos_rename("C:\\RO.TXT", "C:\\MOVED.TXT").ok());
    EXPECT_EQ(platform::dos_get_attributes("C:\\MOVED.TXT").value, 0x21);
}

// The four calls answer access denied rather than file not found: the name exists, but it is not
// something that can be opened, replaced, deleted or renamed as a file.
TEST_F(SimFiles, DirectoriesAreNoFiles)
{
    make_directory("C:\\SUB");
    EXPECT_EQ(platform::dos_open("C:\\SUB", 0).error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_create("C:\\SUB", 0).error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_delete("C:\\SUB").error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_rename("C:\\SUB", "C:\\OTHER").error, dos_error::access_denied);
    EXPECT_TRUE(fs::is_directory(host("C:\\SUB")));
}

TEST_F(SimFiles, AttributesAreSetAndShown)
{
    write_file("C:\\A.TXT", "a");

    EXPECT_TRUE(platform::dos_set_attributes("C:\\A.TXT", 0x01).ok());
    EXPECT_FALSE(host_writable("C:\\A.TXT"));
    EXPECT_EQ(platform::dos_open("C:\\A.TXT", 1).error, dos_error::access_denied);

    // Hidden and system, 0x02 and 0x04, are set without 0x01, so the host file becomes writable
    // again. The answer is 0x26, not 0x06, because the archive bit is shown though the call did
    // not ask for it.
    EXPECT_TRUE(platform::dos_set_attributes("C:\\A.TXT", 0x06).ok());
    EXPECT_EQ(platform::dos_get_attributes("C:\\A.TXT").value, 0x26);
    EXPECT_TRUE(host_writable("C:\\A.TXT"));

    // 0x08 is the volume label bit and 0x10 the directory bit; neither can be given to an existing
    // file, and the create at the end of this test refuses 0x10 too.
    EXPECT_EQ(platform::dos_set_attributes("C:\\A.TXT", 0x08).error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_set_attributes("C:\\A.TXT", 0x10).error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_set_attributes("C:\\NONE.TXT", 0).error, dos_error::file_not_found);

    // 3Ch: the handle writes even when the new file is read-only.
    const DosResult created = platform::dos_create("C:\\NEW.TXT", 0x03);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(write_text(created.value, "data").value, 4);
    platform::dos_close(created.value);
    EXPECT_EQ(read_file("C:\\NEW.TXT"), "data");
    EXPECT_EQ(platform::dos_get_attributes("C:\\NEW.TXT").value, 0x23);
    EXPECT_EQ(platform::dos_create("C:\\X.TXT", 0x10).error, dos_error::access_denied);
}

// DOS has no separate truncate call: a write of zero bytes sets the file's end to the handle's
// position. Reading four bytes puts the position at 4, so "0123" remains, and the next write goes
// on from there.
TEST_F(SimFiles, WriteOfNothingCutsTheFileAtThePosition)
{
    write_file("C:\\A.TXT", "0123456789");
    const uint16_t handle = platform::dos_open("C:\\A.TXT", 2).value;
    char head[4] = {};
    EXPECT_EQ(platform::dos_read(handle, head, 4).value, 4);
    EXPECT_EQ(platform::dos_write(handle, head, 0).value, 0);
    EXPECT_EQ(read_file("C:\\A.TXT"), "0123");
    EXPECT_EQ(write_text(handle, "ab").value, 2);
    EXPECT_EQ(read_file("C:\\A.TXT"), "0123ab");
}

TEST_F(SimFiles, FullDiskWritesWhatFits)
{
    write_file("C:\\OLD.TXT", "12345678");
    // The limit counts the bytes by which files may still grow, set here after OLD.TXT already has
    // its 8 bytes.
    sim::set_free_bytes('C', 0);

    // Overwriting in place needs no space; growing does.
    const uint16_t old = platform::dos_open("C:\\OLD.TXT", 2).value;
    // A full disk is not an error in DOS: the call succeeds with a smaller count. Eight bytes over
    // the old eight give {8, 0}, the ninth gives {0, 0}, so a caller that looks at the error alone
    // would miss the loss.
    EXPECT_EQ(outcome(write_text(old, "abcdefgh")), (Outcome{8, 0}));
    EXPECT_EQ(outcome(write_text(old, "i")), (Outcome{0, 0}));
    platform::dos_close(old);

    // A file without contents takes nothing from the free bytes, so it can be created even at
    // zero.
    const DosResult empty = platform::dos_create("C:\\EMPTY.TXT", 0);
    ASSERT_TRUE(empty.ok());
    platform::dos_close(empty.value);

    // With 10 bytes free, a write of 16 stores the first 10, and the next byte finds no room.
    sim::set_free_bytes('C', 10);
    const uint16_t handle = platform::dos_create("C:\\NEW.TXT", 0).value;
    EXPECT_EQ(outcome(write_text(handle, "0123456789ABCDEF")), (Outcome{10, 0}));
    EXPECT_EQ(outcome(write_text(handle, "x")), (Outcome{0, 0}));
    EXPECT_EQ(read_file("C:\\NEW.TXT"), "0123456789");

    // Space comes back as files shrink or go.
    EXPECT_TRUE(platform::dos_delete("C:\\OLD.TXT").ok());
    // Deleting OLD.TXT gave back its 8 bytes, so 8 of these 10 fit and NEW.TXT now holds 18.
    EXPECT_EQ(outcome(write_text(handle, "0123456789")), (Outcome{8, 0}));
    platform::dos_close(handle);
    // The create empties NEW.TXT and so frees its 18 bytes, of which the next write of 20 can use
    // just those 18.
    const uint16_t again = platform::dos_create("C:\\NEW.TXT", 0).value;
    EXPECT_EQ(outcome(write_text(again, "0123456789ABCDEFGHIJ")), (Outcome{18, 0}));
    platform::dos_close(again);
}

// D: is full while C: has no limit set, so the nine bytes must all go to C:.
TEST_F(SimFiles, FreeSpaceBelongsToOneDrive)
{
    mount('D');
    sim::set_free_bytes('D', 0);
    const uint16_t handle = platform::dos_create("C:\\A.TXT", 0).value;
    EXPECT_EQ(outcome(write_text(handle, "unlimited")), (Outcome{9, 0}));
}

TEST_F(SimFiles, RenameRenamesAndMovesWithinOneDrive)
{
    write_file("C:\\A.TXT", "a");
    write_file("C:\\B.TXT", "b");
    make_directory("C:\\SUB");
    mount('D');
    // The hidden bit is set to see it travel: after the move the file must show 0x22, archive and
    // hidden, which proves that attributes follow the file to its new folder.
    EXPECT_TRUE(platform::dos_set_attributes("C:\\A.TXT", 0x02).ok());

    // A rename never replaces an existing file here, unlike the host's rename, which would
    // silently overwrite B.TXT. The listing after the five refusals shows that none of them
    // changed anything.
    EXPECT_EQ(platform::dos_rename("C:\\A.TXT", "C:\\B.TXT").error, dos_error::access_denied);
    EXPECT_EQ(platform::dos_rename("C:\\NOPE.TXT", "C:\\X.TXT").error, dos_error::file_not_found);
    EXPECT_EQ(platform::dos_rename("C:\\NOPE\\A.TXT", "C:\\X.TXT").error, dos_error::path_not_found);
    EXPECT_EQ(platform::dos_rename("C:\\A.TXT", "C:\\NOPE\\X.TXT").error, dos_error::path_not_found);
    EXPECT_EQ(platform::dos_rename("C:\\A.TXT", "D:\\A.TXT").error, not_same_device);
    EXPECT_EQ(listing("C:\\"), "A.TXT B.TXT SUB");

    // Both paths are relative and in lower case; they start from the root, C:'s current directory,
    // and the new name is stored in upper case.
    EXPECT_TRUE(platform::dos_rename("a.txt", "sub\\moved.txt").ok());
    EXPECT_EQ(listing("C:\\"), "B.TXT SUB");
    EXPECT_EQ(read_file("C:\\SUB\\MOVED.TXT"), "a");
    EXPECT_EQ(platform::dos_get_attributes("C:\\SUB\\MOVED.TXT").value, 0x22);
}

// The cut is made through the handle after the rename, so it must reach the file under its new
// name. Two bytes read put the position at 2, and the write of nothing leaves "01". A simulation
// that went back to the old path would miss B.TXT.
TEST_F(SimFiles, OpenHandleFollowsItsFileThroughARename)
{
    write_file("C:\\A.TXT", "0123456789");
    const uint16_t handle = platform::dos_open("C:\\A.TXT", 2).value;
    ASSERT_TRUE(platform::dos_rename("C:\\A.TXT", "C:\\B.TXT").ok());
    char head[2] = {};
    static_cast<void>(platform::dos_read(handle, head, 2));
    platform::dos_write(handle, head, 0);
    EXPECT_EQ(read_file("C:\\B.TXT"), "01");
}

struct UniqueCase {
    const char* directory;
    const char* prefix;  // what the buffer holds before the name
    const char* host_folder;
};

// The call adds its name to the text in the caller's buffer, which needs room for it. A backslash
// is put in between only after a folder name that lacks one: "\COMM" becomes "\COMM\" and the
// name, while "" and "C:" stay relative to the current directory.
TEST_F(SimFiles, CreateUniqueAppendsANewNameToTheDirectory)
{
    make_directory("C:\\COMM");
    mount('D');
    make_directory("D:\\WORK");
    sim::set_current_directory('C', "COMM");
    sim::set_current_directory('D', "WORK");

    const UniqueCase cases[] = {
        {"", "", "C:\\COMM"},
        {"C:", "C:", "C:\\COMM"},
        {"D:", "D:", "D:\\WORK"},
        {"C:\\", "C:\\", "C:\\"},
        {"C:\\COMM\\", "C:\\COMM\\", "C:\\COMM"},
        {"\\COMM", "\\COMM\\", "C:\\COMM"},
    };
    for (const UniqueCase& c : cases) {
        char buffer[80] = {};
        strcpy(buffer, c.directory);
        const DosResult created = platform::dos_create_unique(buffer, 0);
        ASSERT_TRUE(created.ok()) << c.directory;
        const std::string text(buffer);
        // The name is eight characters without an extension, so for "D:" the text is 2 + 8 = 10
        // long.
        ASSERT_EQ(text.size(), strlen(c.prefix) + 8) << c.directory;
        EXPECT_EQ(text.substr(0, strlen(c.prefix)), c.prefix);
        const std::string name = text.substr(strlen(c.prefix));
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << name;
        // The fourth character of host_folder is the terminating zero for "C:\", whose backslash
        // is already there; longer folders need one added before the name.
        EXPECT_TRUE(exists(std::string(c.host_folder) + (c.host_folder[3] ? "\\" : "") + name))
            << c.directory << " made " << name;
        EXPECT_EQ(write_text(created.value, "w").value, 1);
        platform::dos_close(created.value);
    }
    // Four different names.
    EXPECT_EQ(listing("C:\\COMM").size(), 4 * 8 + 3u);

    char missing[80] = "C:\\NOPE\\";
    EXPECT_EQ(platform::dos_create_unique(missing, 0).error, dos_error::path_not_found);
}

// The failure is tied to the typed text, whatever its case, and not to the file. The same file
// opens under a path without the drive, and calls other than open are not affected. It also lasts:
// two opens in a row fail.
TEST_F(SimFiles, FailingOpensMatchThePathAsTyped)
{
    write_file("C:\\COMM\\DATA.TXT", "x");
    sim::fail_opens_of("C:\\COMM\\DATA.TXT", 0xC8);
    EXPECT_EQ(platform::dos_open("c:\\comm\\data.txt", 0).error, 0xC8);
    EXPECT_EQ(platform::dos_open("C:\\COMM\\DATA.TXT", 2).error, 0xC8);
    EXPECT_TRUE(platform::dos_open("\\COMM\\DATA.TXT", 0).ok());
    EXPECT_TRUE(platform::dos_get_attributes("C:\\COMM\\DATA.TXT").ok());
}

TEST_F(SimFiles, CurrentDriveAndDirectory)
{
    write_file("C:\\COMM\\SUB\\IN.TXT", "x");
    // Filled beforehand so that the empty string for the root must have been written by the call.
    char buffer[64] = "garbage";
    // Two numberings meet in this test: the current drive counts from A: as 0, so C: is 2, while
    // the directory call takes 0 for the current drive and counts A: as 1, so C: is 3. There, 4 is
    // D:, not mounted yet, and 27 lies past Z:.
    EXPECT_EQ(platform::dos_current_drive(), 2);
    EXPECT_TRUE(platform::dos_current_directory(0, buffer).ok());
    EXPECT_STREQ(buffer, "");

    sim::set_current_directory('C', "comm\\sub");
    EXPECT_TRUE(platform::dos_current_directory(3, buffer).ok());
    EXPECT_STREQ(buffer, "COMM\\SUB");
    EXPECT_EQ(platform::dos_current_directory(4, buffer).error, invalid_drive);
    EXPECT_EQ(platform::dos_current_directory(27, buffer).error, invalid_drive);

    mount('D');
    sim::set_current_drive('D');
    EXPECT_EQ(platform::dos_current_drive(), 3);
    EXPECT_TRUE(platform::dos_current_directory(0, buffer).ok());
    EXPECT_STREQ(buffer, "");
    // C: keeps its own current directory.
    EXPECT_TRUE(platform::dos_get_attributes("C:IN.TXT").ok());
    // Without a drive letter the name is now looked up on D:, where it does not exist.
    EXPECT_EQ(platform::dos_get_attributes("IN.TXT").error, dos_error::file_not_found);
}

// The call is a plain function pointer, so the lambdas in the table may capture nothing.
struct InjectedCase {
    uint8_t function;
    DosResult (*call)();
};

TEST_F(SimFiles, EveryCallHonoursAnInjectedFailure)
{
    write_file("C:\\A.TXT", "abc");
    // The rows for close, read and write use the number 5 directly, so this open must come first
    // and get it.
    ASSERT_EQ(platform::dos_open("C:\\A.TXT", 2).value, 5);
    // Static, because a lambda without captures can still use a static variable.
    static char buffer[80] = {};
    const InjectedCase cases[] = {
        {0x3C, [] { return platform::dos_create("C:\\A.TXT", 0); }},
        {0x3D, [] { return platform::dos_open("C:\\A.TXT", 0); }},
        {0x3E, [] { return platform::dos_close(5); }},
        {0x3F, [] { return platform::dos_read(5, buffer, 1); }},
        {0x40, [] { return platform::dos_write(5, buffer, 0); }},
        {0x41, [] { return platform::dos_delete("C:\\A.TXT"); }},
        {0x43, [] { return platform::dos_get_attributes("C:\\A.TXT"); }},
        {0x43, [] { return platform::dos_set_attributes("C:\\A.TXT", 1); }},
        {0x56, [] { return platform::dos_rename("C:\\A.TXT", "C:\\B.TXT"); }},
        {0x5A, [] { return platform::dos_create_unique(buffer, 0); }},
        {0x4E, [] { return platform::dos_find_first("C:\\*.*", 0x20); }},
        {0x4F, [] { return platform::dos_find_next(); }},
        {0x47, [] { return platform::dos_current_directory(0, buffer); }},
    };
    for (const InjectedCase& c : cases) {
        // Set anew for each row, just before the call. The failed call still counts as made, which
        // the counter check below relies on.
        sim::fail_call(c.function, 0x1F);
        const unsigned before = sim::call_count(c.function);
        EXPECT_EQ(c.call().error, 0x1F) << int{c.function};
        EXPECT_EQ(sim::call_count(c.function), before + 1) << int{c.function};
    }
    // Had the calls done their work before failing, the create or the write of nothing would have
    // emptied the file, the delete or rename removed it, and the close freed handle 5. Contents,
    // listing and the one open handle show that the failure comes first.
    EXPECT_EQ(read_file("C:\\A.TXT"), "abc");
    EXPECT_EQ(listing("C:\\"), "A.TXT");
    EXPECT_EQ(sim::open_handles(), 1);
}

struct FaultSeen {
    std::string message;
};

TEST_F(SimFiles, InjectedFaultGoesToTheHandlerAtTheChosenCall)
{
    // The handler throws, so control leaves the DOS call in the middle and the test can go on,
    // with the message carried in the exception.
    sim::set_fault_handler([](const char* message) { throw FaultSeen{message}; });
    // The second argument is the number of calls to let through: with 1 the first create works and
    // the second faults.
    sim::fault_at_call(0x3C, 1);
    const platform::DosResult first = platform::dos_create("C:\\A.TXT", 0);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(platform::dos_close(first.value).ok());
    try {
        static_cast<void>(platform::dos_create("C:\\B.TXT", 0));
        FAIL() << "the second create ran";
    } catch (const FaultSeen& seen) {
        EXPECT_EQ(seen.message, "fault injected at DOS function 3Ch");
    }
    // B.TXT is absent, so the fault strikes before the call touches the host.
    EXPECT_EQ(listing("C:\\"), "A.TXT");
    sim::reset();
    sim::set_fault_handler([](const char* message) { throw FaultSeen{message}; });
    mount('C');
    EXPECT_TRUE(platform::dos_create("C:\\B.TXT", 0).ok());
}

TEST_F(SimFiles, ResetForgetsDrivesHandlesAndTheFindArea)
{
    write_file("C:\\A.TXT", "a");
    static_cast<void>(platform::dos_open("C:\\A.TXT", 0));
    sim::set_free_bytes('C', 0);
    // FarPtr takes the offset first, so this moves the find area to 3000:0000. The reset must
    // bring it back to offset 80h of the program's PSP, where DOS puts it at the start.
    platform::dos_set_dta(FarPtr{0, 0x3000});
    sim::reset();
    EXPECT_EQ(sim::open_handles(), 0);
    EXPECT_EQ(platform::dos_get_dta(), (FarPtr{0x80, sim::psp_segment}));
    EXPECT_EQ(platform::dos_current_drive(), 2);
    EXPECT_EQ(platform::dos_get_attributes("C:\\A.TXT").error, dos_error::path_not_found);

    mount('C');
    const uint16_t handle = platform::dos_create("C:\\B.TXT", 0).value;
    EXPECT_EQ(handle, 5);
    // The limit of 0 free bytes set before the reset would have answered {0, 0}; all 8 bytes go
    // through, so it was forgotten too.
    EXPECT_EQ(outcome(write_text(handle, "no limit")), (Outcome{8, 0}));
}

// ---- The host under the drive -------------------------------------------------

struct HostFailureCase {
    // An Outcome is the value, then the error: {4, 0} is four bytes written without error, {0,
    // write_fault} a failed call.
    const char* what;
    sim::HostCall call;
    int error;
    Outcome write;  // of a 4-byte write
    Outcome close;
    const char* file;  // what the host file holds afterwards
};

// Running out of space or quota becomes a short count without an error, other host errors a write
// fault. A failing flush or close shows only at the close, after the write has reported 4 bytes
// and the host file holds them, so a program must check the close as well as the write.
TEST_F(SimFiles, HostFailuresReachTheProgramAsDosAnswers)
{
    const HostFailureCase cases[] = {
        {"disk full", sim::HostCall::write, ENOSPC, {0, 0}, {0, 0}, "old!"},
        {"quota", sim::HostCall::write, EDQUOT, {0, 0}, {0, 0}, "old!"},
        {"write fails", sim::HostCall::write, EIO, {0, write_fault}, {0, 0}, "old!"},
        {"flush fails", sim::HostCall::flush, EIO, {4, 0}, {0, write_fault}, "new!"},
        {"close fails", sim::HostCall::close, EIO, {4, 0}, {0, write_fault}, "new!"},
    };
    for (const HostFailureCase& c : cases) {
        write_file("C:\\A.TXT", "old!");
        const uint16_t handle = platform::dos_open("C:\\A.TXT", 2).value;
        // Set after the open, so that the failure meets the write and close below.
        sim::fail_host_call(c.call, c.error);
        EXPECT_EQ(outcome(write_text(handle, "new!")), c.write) << c.what;
        EXPECT_EQ(outcome(platform::dos_close(handle)), c.close) << c.what;
        EXPECT_EQ(sim::open_handles(), 0) << c.what << ": the handle is given back";
        EXPECT_EQ(read_file("C:\\A.TXT"), c.file) << c.what;
        // Each row starts from a clean simulation; the reset also drops the drive, so it is
        // mounted again.
        sim::reset();
        mount('C');
    }
}

// A tmpfs of 64 KiB at C:\SMALL, as a full disk for real; skipped where
// the tests may not mount (CI runs as root).
class SmallDisk : public SimFiles {
protected:
    void SetUp() override
    {
        SimFiles::SetUp();
        make_directory("C:\\SMALL");
        // 64 KiB is 16 pages of 4 KiB. A skip raised in SetUp keeps the test body from running,
        // but TearDown still runs, which is why mounted_ is set only after the mount has worked.
        if (::mount("tmpfs", host("C:\\SMALL").c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "no tmpfs: " << strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_) {
            // MNT_DETACH lets the unmount succeed even while a file on it is still open, as after
            // a test that stopped early.
            umount2(host("C:\\SMALL").c_str(), MNT_DETACH);
        }
        SimFiles::TearDown();
    }
    // Fills the disk up but for `free_pages` pages of 4 KiB.
    void fill(int free_pages) const
    {
        const std::string filler = host("C:\\SMALL\\FILLER").string();
        FILE* file = fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string page(4096, 'f');
        // Each page is flushed at once, so a full disk stops the loop at that page instead of
        // staying hidden in the stream's buffer.
        while (fwrite(page.data(), 1, page.size(), file) == page.size() && fflush(file) == 0) {
        }
        fclose(file);
        // Rounds the filler down to whole pages and takes free_pages off: 65,536 bytes with one
        // page to free become 61,440. The subtraction is unsigned, so the filler must hold at
        // least that many pages.
        fs::resize_file(filler,
                        fs::file_size(filler) / 4096 * 4096 - uintmax_t{4096} * static_cast<uintmax_t>(free_pages));
    }

private:
    bool mounted_ = false;
};

TEST_F(SmallDisk, FullHostDiskCutsTheWriteShortWithoutAnError)
{
    // One free page takes 4,096 of the 5,000 bytes; the real host error must look to the program
    // just like the simulated limit, a short count and no error.
    fill(1);
    const uint16_t handle = platform::dos_create("C:\\SMALL\\NEW.TXT", 0).value;
    const std::string bytes(5000, 'n');
    EXPECT_EQ(outcome(write_text(handle, bytes)), (Outcome{4096, 0}));
    EXPECT_EQ(outcome(write_text(handle, "x")), (Outcome{0, 0}));
    EXPECT_EQ(outcome(platform::dos_close(handle)), (Outcome{0, 0}));
    EXPECT_EQ(read_file("C:\\SMALL\\NEW.TXT"), std::string(4096, 'n'));
}

// The save sees the short write, so the good file stays: with no room at
// all and with one page, which once left the first 4,096 bytes of a table.
TEST_F(SmallDisk, SaveOnAFullHostDiskKeepsTheOldFile)
{
    const std::string good =
        config_images::header() + std::string(config_images::file_size - config_images::header_size, 'g');
    for (const int free_pages : {0, 1}) {
        // The good file has to be written before the disk is filled, or it would not fit itself.
        write_file("C:\\SMALL\\BRINDEXT.DAT", good);
        fill(free_pages);
        sim::set_current_directory('C', "SMALL");
        config::config_path = config::config_file_name;
        config::load_config();
        // Proves that the table came from this file; if the load had failed, the check of the old
        // file afterwards would say little.
        ASSERT_EQ(config::protocol_table[0].name[0], 'g');
        config::protocol_table[0].name[0] = 'E';
        // The answer is not looked at: what counts is that the old bytes are still there and that
        // no half-written copy stays beside them.
        static_cast<void>(config::save_config());
        EXPECT_EQ(read_file("C:\\SMALL\\BRINDEXT.DAT"), good) << free_pages << " pages free";
        EXPECT_EQ(listing("C:\\SMALL"), "BRINDEXT.DAT FILLER") << free_pages << " pages free";
        // Gives the space back for the next round, which writes the good file again.
        fs::remove(host("C:\\SMALL\\FILLER"));
    }
}

// What DOS has no such thing as is refused at once, and never opened: a
// FIFO would leave the open waiting for a writer for ever.
TEST_F(SimFiles, EntriesThatAreNoFilesAreRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(host("C:\\FIFO").c_str(), 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = host("C:\\SOCKET").string();
    // The path field of a Unix socket address is short and strcpy does not check its size, so a
    // long test folder must stop the test here.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/null", host("C:\\DEVICE"));
    // A link that points to itself, which the host can never resolve.
    fs::create_symlink("LOOP", host("C:\\LOOP"));
    alarm(20);  // an open that waits ends the test run instead of hanging it
    for (const char* name : {"C:\\FIFO", "C:\\SOCKET", "C:\\DEVICE", "C:\\LOOP"}) {
        EXPECT_EQ(platform::dos_open(name, 0).error, dos_error::access_denied) << name;
        EXPECT_EQ(platform::dos_open(name, 2).error, dos_error::access_denied) << name;
        EXPECT_EQ(platform::dos_create(name, 0).error, dos_error::access_denied) << name;
        EXPECT_EQ(platform::dos_get_attributes(name).error, dos_error::access_denied) << name;
        EXPECT_EQ(platform::dos_delete(name).error, dos_error::access_denied) << name;
        EXPECT_EQ(platform::dos_rename(name, "C:\\OTHER").error, dos_error::access_denied) << name;
        // The source does not exist, and that is reported before the target is looked at.
        EXPECT_EQ(platform::dos_rename("C:\\NONE", name).error, dos_error::file_not_found) << name;
    }
    // Cancels the timer, which would otherwise end the whole process during a later test.
    alarm(0);
    close(sock);
    // 0x37 asks for read-only, hidden, system, directory and archive entries together, and still
    // none of the four is listed.
    EXPECT_EQ(found_names("C:\\*.*", 0x37), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_fifo(host("C:\\FIFO")));
    EXPECT_EQ(sim::open_handles(), 0);
}

// Two programs that number their fresh files alike, creating at the same
// moment in the same directory, never get one name: 5Ah is exclusive on
// the host too.
TEST_F(SimFiles, CreateUniqueNeverGivesTwoProgramsOneName)
{
    constexpr int rounds = 40;
    for (int i = 0; i < rounds; ++i) {
        // Made before the fork, so both processes find the same folders.
        make_directory("C:\\R" + std::to_string(i));
    }
    int to_child[2] = {};
    int to_parent[2] = {};
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const bool parent = child != 0;
    // Each process writes to the pipe the other reads. Sending first and then waiting cannot lock
    // up, since a pipe holds one byte without a reader.
    const int tell = parent ? to_child[1] : to_parent[1];
    const int hear = parent ? to_parent[0] : to_child[0];
    for (int i = 0; i < rounds; ++i) {
        // After the fork each process has its own copy of the simulation. The reset in both brings
        // them to the same state, so they try the same name first and collide.
        sim::reset();
        sim::mount('C', host("C:\\").string());
        char byte = 'x';
        // Meet, then both create at once, with the same first number.
        if (write(tell, &byte, 1) != 1 || read(hear, &byte, 1) != 1) {
            break;
        }
        char path[80] = {};
        snprintf(path, sizeof path, "C:\\R%d\\", i);
        const DosResult created = platform::dos_create_unique(path, 0);
        if (created.ok()) {
            write_text(created.value, parent ? "parent" : "child");
            platform::dos_close(created.value);
        }
    }
    if (!parent) {
        // Leaves at once, without returning into the test framework: the child would otherwise run
        // the teardown and the tests after it a second time, on the parent's folders.
        _exit(0);
    }
    int status = 0;
    // The child must have ended before the folders are read, or its last file could still be
    // unwritten.
    waitpid(child, &status, 0);
    for (int i = 0; i < rounds; ++i) {
        std::vector<std::string> held;
        for (const auto& entry : fs::directory_iterator(host("C:\\R" + std::to_string(i)))) {
            held.push_back(read_file("C:\\R" + std::to_string(i) + "\\" + entry.path().filename().string()));
        }
        // The order of a directory listing is not fixed, so the contents are sorted before
        // comparing. Two programs sharing one name would leave a single file, and the comparison
        // fails.
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<std::string>{"child", "parent"})) << "round " << i;
    }
}

// ---- A symbolic link named BRINDEXT.DAT -----------------------------------------

// The link is followed: the table comes from its target, and the save
// replaces the target's bytes the safe way, leaving the link as it was
// and nothing else behind, in either folder.
class LinkedConfig : public SimFiles {
protected:
    void SetUp() override
    {
        SimFiles::SetUp();
        make_directory("C:\\WORK");
        make_directory("C:\\KEPT");
        sim::set_current_directory('C', "WORK");
        old_file = config_images::header() + std::string(config_images::file_size - config_images::header_size, 'k');
        write_file("C:\\KEPT\\REAL.DAT", old_file);
        // The target is relative to the link's own folder, so the host resolves it from WORK to
        // KEPT. The link must exist before the load, which reads the table through it.
        fs::create_symlink("../KEPT/REAL.DAT", host("C:\\WORK\\BRINDEXT.DAT"));
        config::load_config();
    }
    void expect_link_kept() const
    {
        const fs::path link = host("C:\\WORK\\BRINDEXT.DAT");
        // symlink_status looks at the link itself, where status would follow it to the target. A
        // save that renamed its copy over the link would leave a plain file here and fail this
        // check.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        EXPECT_EQ(fs::read_symlink(link), "../KEPT/REAL.DAT");
        EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT");
        EXPECT_EQ(listing("C:\\KEPT"), "REAL.DAT");
    }
    std::string old_file;
};

TEST_F(LinkedConfig, SaveReplacesTheTargetAndKeepsTheLink)
{
    ASSERT_EQ(config::protocol_table[0].name[0], 'k');
    config::protocol_table[0].name[0] = 'E';
    static_cast<void>(config::save_config());
    std::string saved = old_file;
    // Slot A's name begins right after the header, so changing its first letter changes exactly
    // this one byte of the image.
    saved[config::header_size] = 'E';
    EXPECT_EQ(read_file("C:\\KEPT\\REAL.DAT"), saved);
    expect_link_kept();
}

// A target on another file system cannot be renamed into: the save fails
// and both stay as they were.
TEST_F(LinkedConfig, TargetOnAnotherFileSystemIsLeftAsItWas)
{
    config::protocol_table[0].name[0] = 'E';
    // Makes the host's rename fail as it does between two file systems, so the test needs no
    // second one.
    sim::fail_host_call(sim::HostCall::rename, EXDEV);
    static_cast<void>(config::save_config());
    EXPECT_EQ(read_file("C:\\KEPT\\REAL.DAT"), old_file);
    expect_link_kept();
}

TEST_F(SimFiles, LinksAreTheirTargetsAndOneWithoutIsNoFileUntilMadeThroughIt)
{
    make_directory("C:\\KEPT");
    // The target does not exist yet. Opening the link or searching for it finds nothing, but a
    // create through it makes the file in KEPT, and from then on the search lists it under the
    // link's name.
    fs::create_symlink("KEPT/NEW.DAT", host("C:\\LINK.DAT"));
    EXPECT_EQ(platform::dos_open("C:\\LINK.DAT", 0).error, dos_error::file_not_found);
    EXPECT_EQ(found_names("C:\\*.*", 0x20), std::vector<std::string>{});
    const DosResult created = platform::dos_create("C:\\LINK.DAT", 0);
    ASSERT_TRUE(created.ok());
    write_text(created.value, "made");
    platform::dos_close(created.value);
    EXPECT_EQ(read_file("C:\\KEPT\\NEW.DAT"), "made");
    EXPECT_EQ(found_names("C:\\*.*", 0x20), std::vector<std::string>{"LINK.DAT"});
    // A link to a directory is that directory, in paths and patterns.
    fs::create_symlink("KEPT", host("C:\\SHORTCUT"));
    EXPECT_EQ(platform::dos_get_attributes("C:\\SHORTCUT").value, 0x10);
    EXPECT_EQ(found_names("C:\\SHORTCUT\\*.*", 0x20), std::vector<std::string>{"NEW.DAT"});
    // Both paths go through the link, and the listing of KEPT shows that the rename took place in
    // the real folder.
    ASSERT_TRUE(platform::dos_rename("C:\\SHORTCUT\\NEW.DAT", "C:\\SHORTCUT\\OLD.DAT").ok());
    EXPECT_EQ(listing("C:\\KEPT"), "OLD.DAT");
}

}  // namespace
