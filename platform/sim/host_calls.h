// The host calls under the simulated PC's file calls, each answering as DOS
// words the failure: folder listings with links followed (dos_folder),
// opens that never wait, reads and writes at a position, the flushes
// behind 68h, 3Eh and 0Dh, renames and deletes, the owners and modes DOS
// does not hold, and the failures that fail_host_call() injects. The DOS
// semantics (paths, handles, attributes) lie above, in files.cpp. Not for
// tests or program code.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/sim/host_files.h"

namespace sim::detail {

constexpr uint16_t not_same_device = 0x11;
constexpr uint16_t write_fault = 0x1D;
constexpr uint16_t read_fault = 0x1E;
constexpr uint16_t file_exists = 0x50;

// The answer of the host's open, create or rename as DOS words it.
uint16_t dos_error_of(int error);

// The read-only attribute is the host's owner-write bit; a file this
// process may not read is read-only too, so that a save, which never read
// it, never replaces it (the program passes it over as not there).
bool host_read_only(const std::filesystem::path& path);
void set_host_read_only(const std::filesystem::path& path, bool read_only);
uint64_t size_of_open(int fd);

// The mode of a new file: the umask's, or owner-only.
enum class NewMode : uint8_t { from_umask, owner_only };

struct HostOpen {
    int fd = -1;
    uint16_t error = 0;
};
// Opens without ever waiting: should the entry have turned into a FIFO or a
// device since it was looked up, it is refused, not read.
HostOpen open_without_waiting(const std::filesystem::path& path, int flags, NewMode mode = NewMode::from_umask);

// Reads up to `count` bytes at `position`: the bytes read, or read fault.
platform::DosResult read_at(int fd, void* buffer, size_t count, uint64_t position);

struct HostWrite {
    size_t written = 0;
    uint16_t error = 0;  // 0 also when the disk filled: the write is short
};
HostWrite write_at(int fd, const void* buffer, size_t count, uint64_t position);

// The file's data onto the host's disk, as DOS's commit and close write
// their buffers: 0 or write fault.
uint16_t write_to_disk(int fd);
// DOS's close writes the file's buffers to the disk (when it was written)
// and says so when it cannot: 0 or write fault.
uint16_t flush_and_close(int fd, bool written);
// The folders whose entries a create, rename or delete changed since the
// last time, onto the disk: DOS's 0Dh, which reports nothing.
void flush_folders();

// Owners and modes, which DOS does not hold, across a save by renames: a
// file renamed away leaves its owner, group and mode at its name (its
// folder and DOS name), and a file made here that takes the name next, by
// a create or a rename, gets them where the process may set them (a
// group's rights go only to that group). A file of 5Ah or 5Bh stays
// owner-only until then, or until a rename gives it the umask's mode.
NewMode mode_for_new_file(const std::string& name, bool exclusive);
void made_file(const std::filesystem::path& file, const std::string& name, NewMode mode);
void forget_made_file(const std::filesystem::path& file);
// rename_entry, with the owners moved as above.
uint16_t rename_keeping_owners(const std::filesystem::path& from, const std::string& from_name,
                               const std::filesystem::path& to, const std::string& to_name);

// 0, or the DOS error of the failed rename.
uint16_t rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);
bool remove_entry(const std::filesystem::path& path);

}  // namespace sim::detail
