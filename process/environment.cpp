#include "process/environment.h"

#include "process/process.h"
#include "text/bounded_text.h"
#include "text/far_text.h"
#include "text/text.h"

namespace process {

namespace {

using platform::far_read8;
using platform::FarPtr;

constexpr uint16_t work_size = 149;  // drive, colon, backslash, 64 of DOS's directory, the name
constexpr uint16_t directory_size = 64;

using platform::Found;

// Opens a candidate for reading and closes it again: some when it opened.
Found probe(const char* path)
{
    const platform::DosResult opened = platform::dos_open(path, 0);
    if (opened.ok()) {
        platform::dos_close(opened.value);
    }
    return platform::found_of(opened);
}

void remove_span(char* s, uint16_t from, uint16_t to)
{
    memmove(s + from, s + to, text::length(s + to) + 1u);
}

// Resolves doubled backslashes, "." and ".." in a path that begins "X:\".
bool clean_up(char* work)
{
    uint16_t at = 2;  // the drive's backslash
    while (work[at] != 0) {
        if (work[at] != '\\') {
            ++at;
            continue;
        }
        const char next = work[at + 1];
        if (next == '\\') {
            remove_span(work, at + 1, at + 2);
            continue;
        }
        if (next != '.') {
            ++at;
            continue;
        }
        const bool dot_dot = work[at + 2] == '.';
        const char after = work[at + (dot_dot ? 3 : 2)];
        if (after != '\\' && after != 0) {
            return false;
        }
        // Past the component and the backslash behind it, if any.
        const uint16_t end = static_cast<uint16_t>(at + (dot_dot ? 3 : 2) + (after == '\\' ? 1 : 0));
        if (!dot_dot) {
            remove_span(work, at + 1, end);
            continue;
        }
        uint16_t previous = at;
        if (at > 2) {
            do {
                --previous;
            } while (work[previous] != '\\');
        }
        remove_span(work, previous + 1, end);
        at = previous;
    }
    return true;
}

}  // namespace

FarPtr get_env(const char* name)
{
    const uint16_t length = text::length(name);
    if (length == 0) {
        return FarPtr{};
    }
    FarPtr entry{0, environment_segment};
    if (far_read8(entry) == 0) {
        return FarPtr{};
    }
    for (;;) {
        // The name first: it stops at the entry's NUL, so the '=' behind it
        // is never looked for past the entry and the block.
        if (text::far_starts_with(entry, name, length) && far_read8(entry.plus(length)) == '=') {
            return entry.plus(length + 1);
        }
        while (far_read8(entry) != 0) {
            entry = entry.plus(1);
        }
        entry = entry.plus(1);
        if (far_read8(entry) == 0) {
            return FarPtr{};
        }
    }
}

const char* find_on_path(const char* file_name)
{
    using Path = text::BoundedText<path_buffer_size - 1>;
    FarPtr cursor = get_env("PATH");
    uint16_t directory_length = 0;  // the current directory first
    for (;;) {
        // The directory, a backslash unless it ends in one or a colon, the
        // name; a candidate that does not fit is not tried.
        char(&path)[path_buffer_size] = state.path_buffer;
        const uint16_t at = directory_length;
        const bool needs_separator = at != 0 && path[at - 1] != '\\' && path[at - 1] != ':';
        const bool built = needs_separator
                               ? Path::put(path, at, "\\") && Path::put(path, static_cast<uint16_t>(at + 1), file_name)
                               : Path::put(path, at, file_name);
        if (built) {
            const Found found = probe(path);
            if (found == Found::some) {
                return path;
            }
            if (found == Found::stop) {
                return nullptr;
            }
        }
        // The next entry of PATH; one that does not fit is passed over.
        directory_length = 0;
        bool fits = true;
        while (!cursor.is_null()) {
            const uint8_t c = far_read8(cursor);
            if (c == 0) {
                cursor = FarPtr{};
                break;
            }
            cursor = cursor.plus(1);
            if (c == ';') {
                break;
            }
            if (directory_length < path_buffer_size - 1) {
                state.path_buffer[directory_length] = static_cast<char>(c);
            } else {
                fits = false;
            }
            ++directory_length;
        }
        if (directory_length == 0) {
            state.path_buffer[0] = 0;
            return nullptr;
        }
        if (!fits) {
            directory_length = path_buffer_size;  // fails the fit test above
        }
    }
}

FullPath full_path_name(const char* name, char* result)
{
    char work[work_size];
    const bool has_drive = name[0] != 0 && name[1] == ':';
    char letter = has_drive ? name[0] : static_cast<char>('A' + platform::dos_current_drive());
    letter = static_cast<char>(letter & ~0x20);
    if (letter < 'A' || letter > 'Z') {
        return FullPath::unusable;
    }
    work[0] = letter;
    work[1] = ':';
    work[2] = '\\';
    if (!platform::dos_current_directory(static_cast<uint8_t>(letter - 0x40), work + 3).ok()) {
        return FullPath::unusable;
    }
    work[3 + directory_size - 1] = 0;  // DOS gives at most 64 bytes; never trust more
    const char* rest = has_drive ? name + 2 : name;
    uint16_t at = text::length(work);
    if (rest[0] == '\\') {
        at = 2;  // an absolute path replaces the directory, backslash and all
    } else if (work[at - 1] != '\\') {
        work[at++] = '\\';
    }
    const uint16_t rest_length = text::length(rest);
    if (at + rest_length + 1u > work_size) {
        return FullPath::unusable;
    }
    for (uint16_t i = 0; i <= rest_length; ++i) {
        work[at + i] = text::to_upper(rest[i]);
    }
    if (!clean_up(work)) {
        return FullPath::bad_dot;
    }
    uint16_t length = 0;
    while (length < full_path_size && (result[length] = work[length]) != 0) {
        ++length;
    }
    if (length == full_path_size) {
        result[full_path_size - 1] = 0;
        return FullPath::too_long;
    }
    constexpr uint16_t root_length = 3;  // the root, as in C:\ and only there, keeps its backslash
    if (length > root_length && result[length - 1] == '\\') {
        result[length - 1] = 0;
    }
    return FullPath::ok;
}

}  // namespace process
