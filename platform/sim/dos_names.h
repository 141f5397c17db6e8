// DOS's rules for names, shared by the simulated PC's file calls and its
// find area. Not for tests or program code.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace sim::detail {

char upper(char c);
std::string upper(std::string_view text);
// 0 for A, -1 for anything that is no drive letter.
int drive_index(char letter);

// One path component in DOS's 8.3 form: the name cut to 8 characters, the
// extension to 3. Wildcards name no one file: in the last component of a file call DOS
// reports the file as not found. A blank inside a name or a byte above 7Fh
// is DOS's own, and so names nothing that a host folder shows (the names
// below never hold one). 0 or DOS's error code.
uint16_t short_name(std::string_view component, bool last, bool pattern, std::string& result);

// The names DOS sees for the entries of one host folder, `host_names` in any
// order ("." and ".." left out), each answer at its name's index. A host
// name that is an 8.3 name of the characters DOS allows, once upper-cased,
// and no device's (CON, NUL.TXT...) shows as itself; any other gets an alias, as DOS emulators give mounted
// folders: the allowed characters of its name part (accented Latin letters
// as their plain letter, "FILE" when none is left) cut to leave room for
// "~N", and the first three of its extension (after the last dot, leading
// dots not counted): "my file.txt" is MYFILE~1.TXT. Names already taken in
// the folder are passed over; the numbers follow the host names' byte
// order, which also decides which of two names that differ only in case
// keeps the plain one. "" only when no alias is free.
std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names);

// "FOO.TXT" as the 11 blank-padded bytes of a directory entry; '*' fills
// the rest of its part with '?', which is why "*" finds no "FOO.TXT".
std::string fcb_form(std::string_view name);
bool fcb_matches(std::string_view pattern, std::string_view name);

}  // namespace sim::detail
