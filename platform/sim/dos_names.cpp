// DOS's name rules on the simulated PC: 8.3 components, the characters DOS
// refuses, the FCB form of a name, and the parsing of 29h.
#include "platform/sim/dos_names.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/platform.h"
#include "platform/sim/host_files.h"
#include "platform/sim/sim_internal.h"

namespace {

namespace dos_error = platform::dos_error;
using sim::detail::upper;

bool is_wildcard(char c)
{
    return c == '?' || c == '*';
}

// Looser than allowed_in_dos_names: a blank or a byte above 7Fh passes here. Dots and wildcards
// pass too, because short_name deals with those itself.
bool refused_in_names(char c)
{
    if (static_cast<unsigned char>(c) < 0x20) {
        return true;
    }
    return std::string_view("\"+,/:;<=>[\\]|").find(c) != std::string_view::npos;
}

// Judges the upper-cased character, so lower-case letters pass and the caller must do its own
// folding. The dot is not allowed, so a part that still holds one fails.
bool allowed_in_dos_names(char c)
{
    const char u = upper(c);
    return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           std::string_view("!#$%&'()-@^_`{}~").find(u) != std::string_view::npos;
}

bool plain_part(std::string_view part, size_t most)
{
    // An empty part fails, so neither "FOO." nor ".TXT" counts as a plain name, and dos_names_of
    // gives each an alias.
    if (part.empty() || part.size() > most) {
        return false;
    }
    return std::all_of(part.begin(), part.end(), allowed_in_dos_names);
}

// DOS's devices, whatever the extension: a file cannot have these names.
bool device_name(std::string_view base)
{
    constexpr std::string_view devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1",
                                            "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    // The comparison is exact, so `base` must already be upper-case.
    return std::find(std::begin(devices), std::end(devices), base) != std::end(devices);
}

// An upper-case 8.3 name of characters DOS allows, with at most one dot,
// that names no device.
bool plain_dos_name(std::string_view name)
{
    // The split is at the first dot. A second dot lands in the extension, where plain_part refuses
    // it.
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    if (device_name(base)) {
        return false;
    }
    if (dot == std::string_view::npos) {
        return plain_part(name, 8);
    }
    return plain_part(base, 8) && plain_part(name.substr(dot + 1), 3);
}

// U+00C0 to U+00FF as a plain letter, '\0' for the signs among them.
// clang-format off
constexpr char latin_letters[] = "AAAAAAACEEEEIIII" "DNOOOOO\0OUUUUYPS" "AAAAAAACEEEEIIII" "DNOOOOO\0OUUUUYPY";
// clang-format on
static_assert(sizeof(latin_letters) == 64 + 1);

// The characters of `part` that an alias keeps, upper-cased: those DOS
// allows, and the accented Latin letters of UTF-8 as their plain letter.
std::string alias_characters(std::string_view part)
{
    std::string kept;
    for (size_t i = 0; i < part.size(); ++i) {
        const auto byte = static_cast<unsigned char>(part[i]);
        if (byte == 0xC3 && i + 1 < part.size()) {
            const auto next = static_cast<unsigned char>(part[i + 1]);
            if (next >= 0x80 && next <= 0xBF) {
                // UTF-8 writes U+00C0 to U+00FF as C3 80 to C3 BF, so the second byte less 80h is
                // the index: C3 A9 gives 41, an 'E'.
                const char letter = latin_letters[next - 0x80];
                if (letter != '\0') {
                    kept += letter;
                }
                // Steps over the second byte even when the sign has no letter, so that both bytes
                // of the pair are used up.
                ++i;
                continue;
            }
        }
        if (byte < 0x80 && allowed_in_dos_names(part[i])) {
            kept += upper(part[i]);
        }
    }
    return kept;
}

std::string alias_of(const std::string& host_name, std::set<std::string>& taken,
                     std::map<std::string, unsigned>& next_number)
{
    std::string_view name = host_name;
    // Without this a name like ".profile" would be all extension; it becomes PROFIL~1 instead.
    while (!name.empty() && name.front() == '.') {
        name.remove_prefix(1);
    }
    // The last dot splits here, and alias_characters drops the earlier ones: "a.tar.gz" gives
    // ATAR~1.GZ.
    const size_t dot = name.rfind('.');
    std::string base = alias_characters(name.substr(0, dot));
    std::string extension = dot == std::string_view::npos ? std::string() : alias_characters(name.substr(dot + 1));
    if (base.empty()) {
        base = "FILE";
    }
    extension = extension.substr(0, 3);
    // Six characters are the most that fit before the shortest suffix, "~1", so names alike that
    // far compete for the same numbers.
    const std::string stem = base.substr(0, 6) + "." + extension;
    unsigned& number = next_number[stem];
    // A new map entry starts at 0 and is raised to 1. The limit is seven digits because "~9999999"
    // already fills all 8 characters, which also keeps 8 - suffix.size() from going below zero.
    for (number = std::max(number, 1u); number <= 9999999; ++number) {
        const std::string suffix = "~" + std::to_string(number);
        // A longer number takes room from the base: LONGNAME gives LONGNA~1 but LONGN~10.
        // Different stems can then meet in one alias, which is why `taken` has the last word.
        std::string alias = base.substr(0, 8 - suffix.size()) + suffix;
        if (!extension.empty()) {
            alias += "." + extension;
        }
        if (taken.insert(alias).second) {
            // The return skips the loop's own step; `number` refers into next_number, so the next
            // name of this stem starts after this one.
            ++number;
            return alias;
        }
    }
    return std::string();
}

// Relies on the caller having blanked `fcb`. Text beyond the width is dropped, and so is whatever
// follows a '*': "A*B" gives 'A' and seven '?'.
void fill_fcb_field(std::string& fcb, size_t start, size_t width, std::string_view text)
{
    for (size_t i = 0; i < width && i < text.size(); ++i) {
        if (text[i] == '*') {
            std::fill(fcb.begin() + static_cast<ptrdiff_t>(start + i),
                      fcb.begin() + static_cast<ptrdiff_t>(start + width), '?');
            return;
        }
        fcb[start + i] = text[i];
    }
}

bool is_29h_separator(char c)
{
    return std::string_view(":.;,=+ \t").find(c) != std::string_view::npos;
}

// The NUL counts as a terminator, which is what stops parse_fcb_field at the end of the text.
bool is_29h_terminator(char c)
{
    if (static_cast<unsigned char>(c) < 0x20 || is_29h_separator(c)) {
        return true;
    }
    return std::string_view("/\\\"[]<>|").find(c) != std::string_view::npos;
}

size_t skip_blanks(const char* text, size_t at)
{
    while (text[at] == ' ' || text[at] == '\t') {
        ++at;
    }
    return at;
}

// One blank-padded field of an FCB name; a field the text leaves out is
// blanked unless `keep_if_absent`. Characters beyond the field's width are
// stepped over, as DOS does.
size_t parse_fcb_field(const char* text, size_t at, uint8_t* field, size_t width, bool keep_if_absent, bool& wildcards)
{
    if (is_29h_terminator(text[at])) {
        if (!keep_if_absent) {
            memset(field, ' ', width);
        }
        return at;
    }
    memset(field, ' ', width);
    size_t filled = 0;
    while (!is_29h_terminator(text[at])) {
        const char c = upper(text[at]);
        if (c == '*') {
            wildcards = true;
            memset(field + filled, '?', width - filled);
            // Marks the field as full, so characters after the '*' are stepped over without being
            // stored.
            filled = width;
        } else if (filled < width) {
            wildcards = wildcards || c == '?';
            field[filled] = static_cast<uint8_t>(c);
            ++filled;
        }
        ++at;
    }
    return at;
}

}  // namespace

namespace sim::detail {

char upper(char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    return c;
}

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = upper(c);
    }
    return result;
}

int drive_index(char letter)
{
    const char u = upper(letter);
    if (u < 'A' || u > 'Z') {
        return -1;
    }
    return u - 'A';
}

uint16_t short_name(std::string_view component, bool last, bool pattern, std::string& result)
{
    const size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    // "." and ".." have an empty base and fail here, so parse_path handles them before it calls
    // this.
    if (base.empty() || extension.find('.') != std::string_view::npos) {
        return dos_error::path_not_found;
    }
    // The whole component is checked before it is cut, so a refused character beyond the eighth
    // still fails the call.
    for (char c : component) {
        if (is_wildcard(c)) {
            if (!last) {
                return dos_error::path_not_found;
            }
            if (!pattern) {
                return dos_error::file_not_found;
            }
        } else if (refused_in_names(c)) {
            return dos_error::path_not_found;
        }
    }
    result = upper(base.substr(0, 8));
    if (!extension.empty()) {
        result += '.';
        result += upper(extension.substr(0, 3));
    }
    return 0;
}

std::vector<std::string> dos_names_of(const std::vector<std::string>& host_names)
{
    std::vector<size_t> order(host_names.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Sorting indexes makes the answer independent of the order in which the host lists the
    // folder, while each name keeps its place in the result.
    std::sort(order.begin(), order.end(), [&host_names](size_t a, size_t b) { return host_names[a] < host_names[b]; });
    std::vector<std::string> names(host_names.size());
    std::set<std::string> taken;
    for (size_t i : order) {
        const std::string plain = upper(host_names[i]);
        // Plain names are all claimed before any alias is made, so an alias cannot take a real
        // file's name. With "FOO" and "foo", the first sorts lower and keeps FOO; the insert fails
        // for the second, which becomes FOO~1.
        if (plain_dos_name(plain) && taken.insert(plain).second) {
            names[i] = plain;
        }
    }
    // The next number to try for each alias stem, so that a folder of many
    // alike names costs the same per name.
    std::map<std::string, unsigned> next_number;
    for (size_t i : order) {
        if (names[i].empty()) {
            names[i] = alias_of(host_names[i], taken, next_number);
        }
    }
    return names;
}

std::string fcb_form(std::string_view name)
{
    std::string fcb(11, ' ');
    // Splitting these at their dot would lose it and leave blanks.
    if (name == "." || name == "..") {
        fcb.replace(0, name.size(), name);
        return fcb;
    }
    const size_t dot = name.find('.');
    fill_fcb_field(fcb, 0, 8, name.substr(0, dot));
    if (dot != std::string_view::npos) {
        fill_fcb_field(fcb, 8, 3, name.substr(dot + 1));
    }
    return fcb;
}

// Both arguments must hold at least 11 bytes, as fcb_form returns them. A '?' in the pattern also
// matches padding, so "A?.TXT" finds A.TXT.
bool fcb_matches(std::string_view pattern, std::string_view name)
{
    for (size_t i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace sim::detail

namespace platform {

ParseResult dos_parse_name(const char* text, uint8_t control, uint8_t* fcb)
{
    sim::detail::enter_dos_call(0x29);
    size_t at = 0;
    if ((control & 0x01) != 0) {
        at = skip_blanks(text, at);
        // At most one separator is skipped; a second one ends the name field at once and leaves it
        // empty.
        if (text[at] != ' ' && text[at] != '\t' && text[at] != '\0' && is_29h_separator(text[at])) {
            ++at;
        }
    }
    // DOS skips blanks whatever bit 0 says.
    at = skip_blanks(text, at);

    bool bad_drive = false;
    if (text[at] != '\0' && text[at + 1] == ':') {
        const int index = sim::detail::drive_index(text[at]);
        // The index is tested first because drive_mounted uses it as an array subscript. A bad
        // drive does not stop the parse: the fields are still filled and the count covers the
        // whole name.
        bad_drive = index < 0 || !sim::detail::drive_mounted(index);
        fcb[0] = static_cast<uint8_t>(upper(text[at]) - 'A' + 1);
        at += 2;
    } else if ((control & 0x02) == 0) {
        // With bit 1 set and no drive in the text, the caller's drive byte stays as it was.
        fcb[0] = 0;
    }

    bool wildcards = false;
    at = parse_fcb_field(text, at, fcb + 1, 8, (control & 0x04) != 0, wildcards);
    // After "FOO." the dot is consumed and the extension is empty, so bit 3 decides between blanks
    // and the old bytes, just as it does when there is no dot.
    if (text[at] == '.') {
        ++at;
        at = parse_fcb_field(text, at, fcb + 9, 3, (control & 0x08) != 0, wildcards);
    } else if ((control & 0x08) == 0) {
        memset(fcb + 9, ' ', 3);
    }

    ParseResult result;
    // A bad drive outranks wildcards in the status.
    result.status = bad_drive ? 0xFF : wildcards ? 1 : 0;
    result.consumed = static_cast<uint16_t>(at);
    return result;
}

}  // namespace platform
