// A save by renames on the user's own folder: the replaced BRINDEXT.DAT
// keeps its mode, and its owner and group where the process may set them,
// through a link too; the new copy is never readable by more than its
// owner before it takes the name.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/host/config_images.h"
#include "tests/host/sim_pc.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t other_user = 4321;      // owns no process here
constexpr uid_t ordinary_user = 65534;  // nobody, nogroup

struct HostStatus {
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

HostStatus status_of(const fs::path& path)
{
    struct stat s {};
    EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
    return HostStatus{static_cast<mode_t>(s.st_mode & 07777), s.st_uid, s.st_gid};
}

struct Cut {};

class FileModes : public testing_support::SimPc {
protected:
    void SetUp() override
    {
        SimPc::SetUp();
        make_directory("C:\\WORK");
        make_directory("C:\\KEPT");
        sim::set_current_directory('C', "WORK");
        old_file = config_images::lettered();
        new_file = config_images::with_name(old_file, 0, "Edited");
        saved_umask = umask(022);
    }
    void TearDown() override
    {
        umask(saved_umask);
        SimPc::TearDown();
    }
    // BRINDEXT.DAT with `mode`, or a link to KEPT\REAL.DAT that has it.
    fs::path place_file(mode_t mode, bool linked)
    {
        const std::string at = linked ? "C:\\KEPT\\REAL.DAT" : "C:\\WORK\\BRINDEXT.DAT";
        write_file(at, old_file);
        if (linked) {
            fs::create_symlink("../KEPT/REAL.DAT", host("C:\\WORK\\BRINDEXT.DAT"));
        }
        chmod(host(at).c_str(), mode);
        return host(at);
    }
    // Loads, edits slot A and saves: the save's answer.
    static uint16_t edit_and_save()
    {
        config::load_config();
        strcpy(config::protocol_table[0].name, "Edited");
        return config::save_config();
    }
    std::string old_file;
    std::string new_file;
    mode_t saved_umask = 0;
};

struct ModeCase {
    const char* what;
    mode_t mode;  // 0: no file yet
    bool linked;
    mode_t want;
    int saves = 1;  // in one run
};

TEST_F(FileModes, TheSavedFileKeepsItsModeThroughALinkTooAndANewOneGetsTheUmasks)
{
    const ModeCase cases[] = {
        {"0600", 0600, false, 0600},
        {"0640", 0640, false, 0640},
        {"0640, saved twice in one run", 0640, false, 0640, 2},
        {"0664", 0664, false, 0664},
        {"0444, read-only: refused", 0444, false, 0444},
        {"a link to a 0600 file", 0600, true, 0600},
        {"a link to a 0640 file", 0640, true, 0640},
        {"no file yet, umask 027", 0, false, 0640},
        {"no file yet, umask 027, saved twice", 0, false, 0640, 2},
    };
    for (const ModeCase& c : cases) {
        fresh();
        umask(027);
        const fs::path data = c.mode == 0 ? host("C:\\WORK\\BRINDEXT.DAT") : place_file(c.mode, c.linked);
        const bool writable = (c.mode & S_IWUSR) != 0 || c.mode == 0;
        EXPECT_EQ(edit_and_save(), writable ? 0 : platform::dos_error::access_denied) << c.what;
        if (c.saves == 2) {
            EXPECT_EQ(config::save_config(), 0) << c.what;
        }
        const HostStatus after = status_of(data);
        EXPECT_EQ(after.mode, c.want) << c.what << ": mode " << std::oct << after.mode;
        EXPECT_EQ(after.uid, geteuid()) << c.what;
        EXPECT_EQ(after.gid, getegid()) << c.what;
        if (c.mode == 0) {
            EXPECT_EQ(read_file("C:\\WORK\\BRINDEXT.DAT").size(), config::file_size) << c.what;
        } else {
            EXPECT_EQ(read_file(c.linked ? "C:\\KEPT\\REAL.DAT" : "C:\\WORK\\BRINDEXT.DAT"),
                      writable ? new_file : old_file)
                << c.what;
        }
        EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT") << c.what;
        EXPECT_EQ(listing("C:\\KEPT"), c.linked ? "REAL.DAT" : "") << c.what;
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(host("C:\\WORK\\BRINDEXT.DAT"))), c.linked) << c.what;
    }
}

// Cut as it renames, the save has a new copy that only its owner may read,
// beside a file that others may.
TEST_F(FileModes, TheNewCopyIsOwnerOnlyUntilItTakesTheName)
{
    place_file(0644, false);
    sim::set_fault_handler([](const char*) { throw Cut{}; });
    sim::fault_at_call(0x56);
    EXPECT_THROW(edit_and_save(), Cut);
    sim::set_fault_handler(nullptr);
    EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT BRINDEXT.NEW");
    EXPECT_EQ(status_of(host("C:\\WORK\\BRINDEXT.NEW")).mode, 0600u);
    EXPECT_EQ(read_file("C:\\WORK\\BRINDEXT.NEW"), new_file);
}

// Runs `body` with an ordinary user's effective user and group, as that
// user's own brindext would run: no right to give a file away or to a
// group not its own.
template <typename Body>
void as_ordinary_user(Body body)
{
    ASSERT_EQ(setegid(ordinary_user), 0) << strerror(errno);
    ASSERT_EQ(seteuid(ordinary_user), 0) << strerror(errno);
    body();
    ASSERT_EQ(seteuid(0), 0);
    ASSERT_EQ(setegid(0), 0);
}

// A file of another user in a folder the process may write: root gives
// the new file that user's owner, group and mode; an ordinary user cannot,
// so the file becomes its own, without the rights of a group it could not
// keep. One the ordinary user may not read is read-only to it: its table
// was never loaded, so the save is refused and the file stays as it was.
TEST_F(FileModes, AnotherUsersFileKeepsWhatTheProcessMaySet)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user takes root";
    }
    struct OwnerCase {
        const char* what;
        bool as_root;
        uid_t owner;
        mode_t mode;
        HostStatus want;
        uint16_t want_error = 0;
    };
    const OwnerCase cases[] = {
        {"root, another user's 0640 file", true, other_user, 0640, {0640, other_user, other_user}},
        {"an ordinary user, another user's 0644 file", false, other_user, 0644, {0604, ordinary_user, ordinary_user}},
        {"an ordinary user, its own 0600 file", false, ordinary_user, 0600, {0600, ordinary_user, ordinary_user}},
        {"an ordinary user, root's 0600 file", false, 0, 0600, {0600, 0, 0}, platform::dos_error::access_denied},
        {"an ordinary user, another user's 0200 file",
         false,
         other_user,
         0200,
         {0200, other_user, other_user},
         platform::dos_error::access_denied},
    };
    for (const OwnerCase& c : cases) {
        fresh();
        const fs::path data = place_file(c.mode, false);
        ASSERT_EQ(chown(data.c_str(), c.owner, c.owner), 0) << strerror(errno);
        // The way down to the folder open to all, the folder writable by all.
        for (fs::path up = data.parent_path(); up.has_relative_path() && up != "/tmp"; up = up.parent_path()) {
            fs::permissions(up, fs::perms::all, fs::perm_options::add);
        }
        uint16_t error = 0xFFFF;
        if (c.as_root) {
            error = edit_and_save();
        } else {
            as_ordinary_user([&] { error = edit_and_save(); });
        }
        EXPECT_EQ(error, c.want_error) << c.what;
        const HostStatus after = status_of(data);
        EXPECT_EQ(after.mode, c.want.mode) << c.what << ": mode " << std::oct << after.mode;
        EXPECT_EQ(after.uid, c.want.uid) << c.what;
        EXPECT_EQ(after.gid, c.want.gid) << c.what;
        EXPECT_EQ(read_file("C:\\WORK\\BRINDEXT.DAT"), c.want_error == 0 ? new_file : old_file) << c.what;
        EXPECT_EQ(listing("C:\\WORK"), "BRINDEXT.DAT") << c.what;
    }
}

}  // namespace
