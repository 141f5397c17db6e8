// The DOS environment and path names: a variable's value, a file searched
// in the current directory and along PATH, and a file's full path.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace process {

// The value of an environment variable (the byte after its '='), or null
// when it is absent or `name` is empty. The comparison is case-sensitive.
[[nodiscard]] platform::FarPtr get_env(const char* name);

// Tries `file_name` in the current directory, then behind each PATH entry.
// Gives the path that opened, in a buffer that keeps it until the program
// ends, or nullptr. An empty PATH entry ends the search; an entry too long
// for the 80-byte buffer is passed over; an open failing with C8h stops.
[[nodiscard]] const char* find_on_path(const char* file_name);

constexpr uint16_t full_path_size = 80;  // what `result` must hold
enum class FullPath : uint8_t {
    ok,
    bad_dot,   // a component starts with a dot but is not . or ..
    too_long,  // `result` holds the first 79 characters
    unusable,  // the drive has no current directory, or the name is too long to join
};
// Turns `name` into an upper-case drive-and-directory path with . and ..
// resolved. On bad_dot and unusable `result` is left as it was.
[[nodiscard]] FullPath full_path_name(const char* name, char* result);

}  // namespace process
