// DOS's name rules on the simulated PC: 8.3 components, the characters DOS
// refuses, the FCB form of a name, and the parsing of 29h.
#include "platform/sim/dos_names.h"

#include <string.h>

#include <algorithm>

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

bool refused_in_names(char c)
{
    if (static_cast<unsigned char>(c) < 0x20) {
        return true;
    }
    return std::string_view("\"+,/:;<=>[\\]|").find(c) != std::string_view::npos;
}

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
size_t parse_fcb_field(const char* text, size_t at, uint8_t* field, size_t width,
                       bool keep_if_absent, bool& wildcards)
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
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string_view::npos) {
        return dos_error::path_not_found;
    }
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

bool visible_to_dos(const std::string& host_name)
{
    std::string name;
    const std::string u = upper(host_name);
    return short_name(u, true, false, name) == 0 && name == u;
}

std::string fcb_form(std::string_view name)
{
    std::string fcb(11, ' ');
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
        if (text[at] != ' ' && text[at] != '\t' && text[at] != '\0' && is_29h_separator(text[at])) {
            ++at;
        }
    }
    // DOS skips blanks whatever bit 0 says.
    at = skip_blanks(text, at);

    bool bad_drive = false;
    if (text[at] != '\0' && text[at + 1] == ':') {
        const int index = sim::detail::drive_index(text[at]);
        bad_drive = index < 0 || !sim::detail::drive_mounted(index);
        fcb[0] = static_cast<uint8_t>(upper(text[at]) - 'A' + 1);
        at += 2;
    } else if ((control & 0x02) == 0) {
        fcb[0] = 0;
    }

    bool wildcards = false;
    at = parse_fcb_field(text, at, fcb + 1, 8, (control & 0x04) != 0, wildcards);
    if (text[at] == '.') {
        ++at;
        at = parse_fcb_field(text, at, fcb + 9, 3, (control & 0x08) != 0, wildcards);
    } else if ((control & 0x08) == 0) {
        memset(fcb + 9, ' ', 3);
    }

    ParseResult result;
    result.status = bad_drive ? 0xFF : wildcards ? 1 : 0;
    result.consumed = static_cast<uint16_t>(at);
    return result;
}

}  // namespace platform
