// DOS's rules for names, shared by the simulated PC's file calls and its
// find area. Not for tests or program code.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>

namespace sim::detail {

char upper(char c);
std::string upper(std::string_view text);
// 0 for A, -1 for anything that is no drive letter.
int drive_index(char letter);

// One path component in DOS's 8.3 form: the name cut to 8 characters, the
// extension to 3. Wildcards name no one file: in the last component of a
// file call DOS reports the file as not found. 0 or DOS's error code.
uint16_t short_name(std::string_view component, bool last, bool pattern, std::string& result);
// Whether a host name is one that DOS could see: already upper-case 8.3
// once upper-cased.
bool visible_to_dos(const std::string& host_name);

// "FOO.TXT" as the 11 blank-padded bytes of a directory entry; '*' fills
// the rest of its part with '?', which is why "*" finds no "FOO.TXT".
std::string fcb_form(std::string_view name);
bool fcb_matches(std::string_view pattern, std::string_view name);

}  // namespace sim::detail
