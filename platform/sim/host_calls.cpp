// The host calls behind the simulated PC's file calls (host_calls.h). Every
// failure of the host reaches the program as the answer DOS gives on a disk
// that fails so (sim.h, fail_host_call).
#include "platform/sim/host_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace sim::detail {

namespace fs = std::filesystem;
namespace dos_error = platform::dos_error;
using platform::DosResult;

namespace {

constexpr int most_link_steps = 40;  // as the host's own limit

// The errno that fail_host_call() asked this host call to fail with, or 0.
int injected(sim::HostCall call)
{
    std::vector<HostFailure>& failures = files().host_failures;
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->call == call && it->skip == 0) {
            const int error = it->error;
            failures.erase(it);
            return error;
        }
    }
    for (HostFailure& failure : failures) {
        if (failure.call == call) {
            --failure.skip;
        }
    }
    return 0;
}

// A write that stops because the disk is full: DOS reports the bytes that
// fit and no error.
bool disk_full(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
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
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    loops = true;
    return at;
}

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

bool host_read_only(const fs::path& path)
{
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    return !ec && (perms & fs::perms::owner_write) == fs::perms::none;
}

void set_host_read_only(const fs::path& path, bool read_only)
{
    std::error_code ec;
    if (read_only) {
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
    } else {
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

uint64_t host_size(const fs::path& path)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

uint64_t size_of_open(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

HostOpen open_without_waiting(const fs::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A create finds no folder to create in (a link into a missing one).
        const bool no_folder = errno == ENOENT && (flags & O_CREAT) != 0;
        return HostOpen{-1, no_folder ? dos_error::path_not_found : dos_error_of(errno)};
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return HostOpen{-1, dos_error::access_denied};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return HostOpen{fd, 0};
}

DosResult read_at(int fd, void* buffer, size_t count, uint64_t position)
{
    size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, static_cast<char*>(buffer) + got, count - got,
                                static_cast<off_t>(position + got));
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
    return DosResult{static_cast<uint16_t>(got), 0};
}

HostWrite write_at(int fd, const void* buffer, size_t count, uint64_t position)
{
    size_t written = 0;
    int failed = 0;
    while (written < count) {
        failed = injected(sim::HostCall::write);
        const ssize_t n = failed != 0 ? -1
                                      : pwrite(fd, static_cast<const char*>(buffer) + written,
                                               count - written, static_cast<off_t>(position + written));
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
    const bool faulted = failed != 0 && !disk_full(failed);
    return HostWrite{written, faulted ? write_fault : uint16_t{0}};
}

uint16_t flush_and_close(int fd, bool written)
{
    int failed = 0;
    if (written) {
        failed = injected(sim::HostCall::flush);
        if (failed == 0 && fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
            failed = errno;
        }
    }
    const int close_failed = injected(sim::HostCall::close);
    if (::close(fd) != 0 && errno != EINTR && failed == 0) {
        failed = errno;
    }
    if (failed == 0) {
        failed = close_failed;
    }
    return failed == 0 ? 0 : write_fault;
}

uint16_t rename_entry(const fs::path& from, const fs::path& to)
{
    int failed = injected(sim::HostCall::rename);
    if (failed == 0 && ::rename(from.c_str(), to.c_str()) != 0) {
        failed = errno;
    }
    if (failed == 0) {
        return 0;
    }
    return failed == ENOENT ? dos_error::path_not_found : dos_error_of(failed);
}

bool remove_entry(const fs::path& path)
{
    std::error_code ec;
    return fs::remove(path, ec);
}

}  // namespace sim::detail

namespace sim {

void fail_host_call(HostCall call, int error, unsigned skip)
{
    detail::files().host_failures.push_back(detail::HostFailure{call, error, skip});
}

}  // namespace sim
