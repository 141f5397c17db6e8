// The host calls behind the simulated PC's file calls (host_calls.h). Every
// failure of the host reaches the program as the answer DOS gives on a disk
// that fails so (sim.h, fail_host_call).
#include "platform/sim/host_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/dos_names.h"

namespace sim::detail {

namespace fs = std::filesystem;
namespace dos_error = platform::dos_error;
using platform::DosResult;

namespace {

// Carries out the host's side of file calls on paths and descriptors, and answers with DOS error
// codes, short counts or plain flags. The shared state sits in files(): the queue of injected
// failures, the folders whose entries changed, the files made here and the owners left at vacated
// names. Writes, flushes, closes and renames consult the queue, so a test can make them fail on a
// working disk. Creates, renames and deletes note the parent folder, which flush_folders() later
// syncs and forgets. In a save by renames, mode_for_new_file() comes before the create,
// made_file() after it, and rename_keeping_owners() then moves the file to its name.
constexpr int most_link_steps = 40;  // as the host's own limit

// The errno that fail_host_call() asked this host call to fail with, or 0.
int injected(sim::HostCall call)
{
    // The first entry that is due is used up, and the other entries stand still on that call. With
    // skips 0 and 1 queued for writes, the first write fails, the second brings the 1 down to 0,
    // and the third fails.
    std::vector<HostFailure>& failures = files().host_failures;
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->call == call && it->skip == 0) {
            const int error = it->error;
            failures.erase(it);
            return error;
        }
    }
    for (HostFailure& failure : failures) {
        // No entry for this call stands at 0 here, so the unsigned count cannot wrap.
        if (failure.call == call) {
            --failure.skip;
        }
    }
    return 0;
}

void note_folder_change(const fs::path& entry)
{
    // A new or changed name lies in its folder's data, so the parent is what needs the sync. The
    // set keeps a folder once, however many of its entries change.
    files().changed_folders.insert(entry.parent_path().string());
}

// Steps through the links one by one, so that a link to a missing file still yields the path it
// points to, with `loops` false. A link that cannot be read counts as a loop.
fs::path link_target(const fs::path& link, bool& loops)
{
    fs::path at = link;
    loops = false;
    for (int step = 0; step < most_link_steps; ++step) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) {
            return at;
        }
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) {
            break;
        }
        // A relative target counts from the folder that holds the link: /a/b/x pointing to ../c
        // gives /a/b/../c, which is not normalized.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    loops = true;
    return at;
}

// Only a status of not_found means missing. An entry whose status could not be read becomes
// `other`, so it is refused instead of passing for a free name.
EntryKind kind_of(const fs::file_status& status)
{
    if (fs::is_regular_file(status)) {
        return EntryKind::file;
    }
    if (fs::is_directory(status)) {
        return EntryKind::directory;
    }
    return status.type() == fs::file_type::not_found ? EntryKind::missing : EntryKind::other;
}

// A write that stops because the disk is full: DOS reports the bytes that
// fit and no error.
bool disk_full(int error)
{
    // A used-up quota and the limit on a file's size count as a full disk too.
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Empty for a directory, a device or a failed stat, so renaming one of these leaves no owner
// behind.
std::optional<HostOwner> owner_of(const fs::path& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return HostOwner{status.st_mode, status.st_uid, status.st_gid};
}

void give_owner(const fs::path& path, const HostOwner& owner)
{
    // A process that may not give files away can often still set the group; a uid of -1 leaves the
    // owner as it is.
    if (chown(path.c_str(), owner.uid, owner.gid) != 0) {
        [[maybe_unused]] const int ignored = chown(path.c_str(), static_cast<uid_t>(-1), owner.gid);
    }
    // Reads back what the chown calls achieved, as either may have failed. The mode comes last, so
    // that group rights are not opened while the file still has another group.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return;
    }
    // Neither set-id bits nor a group's rights go to whom they were not for.
    mode_t mode = owner.mode & 0777;
    // With the group not obtained, a recorded 0664 becomes 0604.
    if (status.st_gid != owner.gid) {
        mode &= ~static_cast<mode_t>(0070);
    }
    chmod(path.c_str(), mode);
}

void give_umask_mode(const fs::path& path)
{
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(path.c_str(), 0666 & ~mask);
}

// A file made here, as it takes `name`: the owner that the name's last
// file left there; else, when `naming` and the file is still owner-only,
// the umask's mode.
void give_name_owner(const fs::path& file, const std::string& name, bool naming)
{
    Files& f = files();
    const auto made = f.made_files.find(file.string());
    // A file not made here keeps the owner and mode it has, whatever name it takes.
    if (made == f.made_files.end()) {
        return;
    }
    // The record serves one file: it is erased once given, and the flag is cleared so that the
    // umask's mode does not replace it later.
    const auto vacated = f.vacated_owners.find(name);
    if (vacated != f.vacated_owners.end()) {
        give_owner(file, vacated->second);
        f.vacated_owners.erase(vacated);
        made->second = false;
    } else if (naming && made->second) {
        give_umask_mode(file);
        made->second = false;
    }
}

}  // namespace

uint16_t dos_error_of(int error)
{
    switch (error) {
    case ENOENT:
        return dos_error::file_not_found;
    case ENOTDIR:
        return dos_error::path_not_found;
    case EMFILE:
    case ENFILE:
        return dos_error::too_many_open_files;
    case EXDEV:
        return not_same_device;
    case EEXIST:
        return file_exists;
    default:
        // EACCES, EPERM, EROFS, ENOSPC (DOS's answer to a full directory),
        // ELOOP, ENXIO and the rest.
        return dos_error::access_denied;
    }
}

bool host_read_only(const fs::path& path)
{
    // Follows links, so the target's bits count. An entry whose status cannot be read is not
    // reported as read-only.
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    // AT_EACCESS asks for the effective user, whose rights an open goes by, and not for the real
    // one.
    return !ec && ((perms & fs::perms::owner_write) == fs::perms::none ||
                   faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0);
}

void set_host_read_only(const fs::path& path, bool read_only)
{
    std::error_code ec;
    if (read_only) {
        // Setting and clearing are not exact opposites: 0664 becomes 0444 when set and 0644 when
        // cleared again, as only the owner's bit returns.
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    } else {
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

std::vector<DosEntry> dos_folder(const fs::path& folder)
{
    // `entries` and `host_names` grow in step, so that names[i] below belongs to entries[i]. An
    // entry whose DOS name comes back empty is left out.
    std::vector<DosEntry> entries;
    std::vector<std::string> host_names;
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty list, and an error midway ends the
    // list at what was read, where the plain ++ would throw.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        DosEntry found;
        found.path = entry.path();
        std::error_code status_ec;
        if (entry.is_symlink(status_ec)) {
            bool loops = false;
            found.path = link_target(entry.path(), loops);
            // A link whose target does not exist stays in the list, with the kind `missing`.
            found.kind = loops ? EntryKind::other : kind_of(fs::status(found.path, status_ec));
        } else {
            // The type that the folder's listing gave: no stat of each entry.
            found.kind = kind_of(entry.symlink_status(status_ec));
        }
        const std::string name = entry.path().filename().string();
        // Goes by the link's own name, not by its target's.
        found.dot_file = name.front() == '.';
        host_names.push_back(name);
        entries.push_back(std::move(found));
    }
    const std::vector<std::string> names = dos_names_of(host_names);
    std::vector<DosEntry> shown;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!names[i].empty()) {
            entries[i].name = names[i];
            shown.push_back(std::move(entries[i]));
        }
    }
    std::sort(shown.begin(), shown.end(), [](const DosEntry& a, const DosEntry& b) { return a.name < b.name; });
    return shown;
}

uint64_t host_size(const fs::path& path)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    // On an error file_size() returns the largest value, which must not pass for a size.
    return ec ? 0 : size;
}

uint64_t size_of_open(int fd)
{
    // Asks the descriptor and not a path, so a rename since the open does not matter.
    struct stat status {};
    return fstat(fd, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

HostOpen open_without_waiting(const fs::path& path, int flags, NewMode mode)
{
    const mode_t permissions = mode == NewMode::owner_only ? 0600 : 0666;
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, permissions);
    if ((flags & O_CREAT) != 0 && fd >= 0) {
        note_folder_change(path);
    }
    if (fd < 0) {
        // A create finds no folder to create in (a link into a missing one).
        const bool no_folder = errno == ENOENT && (flags & O_CREAT) != 0;
        return HostOpen{-1, no_folder ? dos_error::path_not_found : dos_error_of(errno)};
    }
    struct stat status {};
    // Checked on the open descriptor, so the answer is about the very entry that was opened, even
    // if its name has changed hands.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return HostOpen{-1, dos_error::access_denied};
    }
    // Non-blocking mode was wanted for the open alone.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return HostOpen{fd, 0};
}

DosResult read_at(int fd, void* buffer, size_t count, uint64_t position)
{
    size_t got = 0;
    // pread may return less than asked without being at the end, so the loop goes on until the
    // count is full or a read gives 0 bytes. A fault midway drops what was already read.
    while (got < count) {
        const ssize_t n = pread(fd, static_cast<char*>(buffer) + got, count - got, static_cast<off_t>(position + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return DosResult{0, read_fault};
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    // The count must fit 16 bits: 65,536 bytes would be reported as 0.
    return DosResult{static_cast<uint16_t>(got), 0};
}

HostWrite write_at(int fd, const void* buffer, size_t count, uint64_t position)
{
    size_t written = 0;
    int failed = 0;
    while (written < count) {
        // Asked in each pass, so a write that the host takes in two parts uses up two of an
        // entry's skips.
        failed = injected(sim::HostCall::write);
        const ssize_t n = failed != 0 ? -1
                                      : pwrite(fd, static_cast<const char*>(buffer) + written, count - written,
                                               static_cast<off_t>(position + written));
        if (n < 0) {
            failed = failed != 0 ? failed : errno;
            if (failed == EINTR) {
                failed = 0;
                continue;
            }
            break;
        }
        if (n == 0) {
            break;  // a host that takes nothing and says nothing: short, as full
        }
        written += static_cast<size_t>(n);
    }
    // If the host takes 200 of 512 bytes and then reports ENOSPC, the answer is 200 and no error;
    // with EIO it is 200 and write fault.
    const bool faulted = failed != 0 && !disk_full(failed);
    return HostWrite{written, faulted ? write_fault : uint16_t{0}};
}

uint16_t write_to_disk(int fd)
{
    const int failed = injected(sim::HostCall::flush);
    // EINVAL and EROFS mean that the descriptor has nothing that can be synced, which is no loss
    // of data. An injected failure leaves the sync out.
    if (failed != 0 || (fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS)) {
        return write_fault;
    }
    return 0;
}

uint16_t flush_and_close(int fd, bool written)
{
    uint16_t error = written ? write_to_disk(fd) : 0;
    const int close_failed = injected(sim::HostCall::close);
    // The descriptor is closed even after a failed flush or with an injected failure, so it does
    // not leak. After EINTR it is not closed again: Linux has released it by then, and its number
    // may already belong to another file.
    if ((::close(fd) != 0 && errno != EINTR) || close_failed != 0) {
        error = write_fault;
    }
    return error;
}

void flush_folders()
{
    for (const std::string& folder : files().changed_folders) {
        // A folder that can no longer be opened, such as one removed since, is passed over.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            ::close(fd);
        }
    }
    files().changed_folders.clear();
}

uint16_t rename_entry(const fs::path& from, const fs::path& to)
{
    // An injected failure leaves both names untouched, as the host's rename is then not called.
    int failed = injected(sim::HostCall::rename);
    if (failed == 0 && ::rename(from.c_str(), to.c_str()) != 0) {
        failed = errno;
    }
    if (failed == 0) {
        note_folder_change(from);
        note_folder_change(to);
        return 0;
    }
    return failed == ENOENT ? dos_error::path_not_found : dos_error_of(failed);
}

NewMode mode_for_new_file(const std::string& name, bool exclusive)
{
    // A file that is to get a recorded mode starts owner-only, so that nobody else can open it
    // before that mode is set. The record is only looked at here; made_file() uses it up.
    const bool owner_only = exclusive || files().vacated_owners.count(name) != 0;
    return owner_only ? NewMode::owner_only : NewMode::from_umask;
}

void made_file(const fs::path& file, const std::string& name, NewMode mode)
{
    // Entered first, because give_name_owner() passes over files that are not in this map.
    files().made_files[file.string()] = mode == NewMode::owner_only;
    give_name_owner(file, name, false);
}

void forget_made_file(const fs::path& file)
{
    // A stale entry would make a later file at this path pass for one made here.
    files().made_files.erase(file.string());
}

uint16_t rename_keeping_owners(const fs::path& from, const std::string& from_name, const fs::path& to,
                               const std::string& to_name)
{
    Files& f = files();
    const auto made = f.made_files.find(from.string());
    // Both the flag and the owner are read before give_name_owner(), which may change them.
    const bool owner_only = made != f.made_files.end() && made->second;
    const std::optional<HostOwner> leaving = owner_of(from);
    // Before the rename, so that the name never shows the file wider.
    give_name_owner(from, to_name, true);
    if (const uint16_t error = rename_entry(from, to); error != 0) {
        return error;
    }
    // The name is taken now, so an older record must not reach some later file.
    f.vacated_owners.erase(to_name);
    // The mode of a file that was still owner-only is a temporary one and is not handed on. In a
    // save, renaming A.TXT with mode 0640 to A.BAK records 0640 at A.TXT, and the new file renamed
    // to A.TXT takes it.
    if (leaving && !owner_only) {
        f.vacated_owners[from_name] = *leaving;
    }
    f.made_files.erase(from.string());  // named now, as any file of the user's
    return 0;
}

bool remove_entry(const fs::path& path)
{
    std::error_code ec;
    // False both when nothing was there and when the host refused. An empty directory is removed
    // too.
    if (!fs::remove(path, ec)) {
        return false;
    }
    note_folder_change(path);
    return true;
}

}  // namespace sim::detail

namespace sim {

void fail_host_call(HostCall call, int error, unsigned skip)
{
    // A skip of 2 lets two such calls through and fails the third.
    detail::files().host_failures.push_back(detail::HostFailure{call, error, skip});
}

}  // namespace sim
