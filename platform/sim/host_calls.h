// The host calls under the simulated PC's file calls, each answering as DOS
// words the failure: opens that never wait, reads and writes at a position,
// the flush and close behind 3Eh, renames and deletes, the host's kinds of
// entry, and the failures that fail_host_call() injects. The DOS semantics
// (paths, handles, attributes) lie above, in files.cpp. Not for tests or
// program code.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/sim/host_files.h"

namespace sim::detail {

constexpr uint16_t not_same_device = 0x11;
constexpr uint16_t write_fault = 0x1D;
constexpr uint16_t read_fault = 0x1E;
constexpr uint16_t file_exists = 0x50;

// The answer of the host's open, create or rename as DOS words it.
uint16_t dos_error_of(int error);

// What a host entry is, and where a symbolic link's chain ends (`loops`
// when it never does).
EntryKind kind_of(const std::filesystem::file_status& status);
std::filesystem::path link_target(const std::filesystem::path& link, bool& loops);

// The read-only attribute is the host's owner-write bit.
bool host_read_only(const std::filesystem::path& path);
void set_host_read_only(const std::filesystem::path& path, bool read_only);
uint64_t size_of_open(int fd);

struct HostOpen {
    int fd = -1;
    uint16_t error = 0;
};
// Opens without ever waiting: should the entry have turned into a FIFO or a
// device since it was looked up, it is refused, not read.
HostOpen open_without_waiting(const std::filesystem::path& path, int flags);

// Reads up to `count` bytes at `position`: the bytes read, or read fault.
platform::DosResult read_at(int fd, void* buffer, size_t count, uint64_t position);

struct HostWrite {
    size_t written = 0;
    uint16_t error = 0;  // 0 also when the disk filled: the write is short
};
HostWrite write_at(int fd, const void* buffer, size_t count, uint64_t position);

// DOS's close writes the file's buffers to the disk (when it was written)
// and says so when it cannot: 0 or write fault.
uint16_t flush_and_close(int fd, bool written);

// 0, or the DOS error of the failed rename.
uint16_t rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);
bool remove_entry(const std::filesystem::path& path);

}  // namespace sim::detail
