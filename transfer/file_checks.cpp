#include "transfer/file_checks.h"

#include "dialogs/line_editor.h"
#include "dialogs/question.h"
#include "platform/platform.h"
#include "screen/dos_error.h"
#include "screen/window.h"
#include "text/bounded_text.h"
#include "text/text.h"

namespace transfer {

namespace {

using platform::DosResult;

// Escape bytes are split from the text after them: "\xC2" "C" would
// otherwise read as one hex escape.
// kept as is: the runs of blanks ("to  be", "you   wish") are the system's
// own text.
// clang-format off
inline constexpr char overwrite_warning_text[] =
    "\xFF\x0F "
    "\xFF\xC6" "WARNING\r\n"
    "\xFF\xC7" "\xFF\x26\xC4" "\xFF\xC0"
    " File already exists, and is about to  be overwritten.  All data will be\r\n"
    " lost PERMANENTLY!  Are you sure you   wish to continue?  Press "
    "\xFF\xC2" "Y" "\xFF\xC0" " or " "\xFF\xC2" "N" "\xFF\xC0" ".";
inline constexpr char pattern_prompt_text[] = "Enter the new filename to search by: ";
// kept as is: "totry", one word, is the system's own text.
inline constexpr char no_files_text[] =
    "There were no files found.  Would you like totry again using a different search pattern?  "
    "Please press "
    "\xFF\xC2" "Y" "\xFF\xC0" " or " "\xFF\xC2" "N" "\xFF\xC0" ".";
// clang-format on

const screen::TextBlock overwrite_warning = screen::text_block(overwrite_warning_window, overwrite_warning_text);
const screen::TextBlock pattern_prompt = screen::text_block(pattern_prompt_window, pattern_prompt_text);
const screen::TextBlock no_files_question = screen::text_block(no_files_window, no_files_text);

constexpr uint16_t all_files_below_length = sizeof(all_files_below) - 1;
inline constexpr char nul_device[] = "NUL";

constexpr uint8_t read_only_access = 0;
constexpr char (&pattern_buffer)[pattern_length + 2] = state.pattern_buffer;

bool is_nul_device(const char* name)
{
    // A blank after "NUL" ANDs to 0, so "NUL X" counts too. A shorter name
    // differs at its own NUL, so nothing past it is read.
    for (uint8_t i = 0; i < sizeof(nul_device); ++i) {
        if ((static_cast<uint8_t>(name[i]) & 0xDF) != static_cast<uint8_t>(nul_device[i])) {
            return false;
        }
    }
    return true;
}

// DOS finds no file behind blanks, but a driver takes the word after
// them: both checks test the name without them.
const char* without_leading_blanks(const char* name)
{
    while (*name == ' ') {
        ++name;
    }
    return name;
}

// A name that leaves no room for "\*.*" is never cut to fit: it matches
// nothing, and the prompt that may follow starts empty.
bool take_name(const char* name)
{
    memset(search_name, 0xFF, search_name_size);
    if (!text::BoundedText<search_name_size - 1 - all_files_below_length>::put(search_name, 0,
                                                                               without_leading_blanks(name))) {
        search_name[0] = 0;
        return false;
    }
    return true;
}

// One round: the name as a file, else the files it stands for. A disk
// that cannot be read is told once and has no files.
Check check_round(const char* name)
{
    if (!take_name(name)) {
        return Check::no_files;
    }
    const DosResult opened = platform::dos_open(search_name, read_only_access);
    const platform::Found found = platform::found_of(opened);
    if (found == platform::Found::some) {
        platform::dos_close(opened.value);
        return Check::accept;
    }
    if (found == platform::Found::stop) {
        return Check::abort;
    }
    if (screen::show_critical_error(opened.error)) {
        return Check::no_files;
    }
    return pick_file();
}

// Leaves the new pattern in pattern_buffer, starting from the last one;
// false, the check to abort, when the prompt cannot be shown.
bool prompt_for_pattern()
{
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(pattern_prompt, true)) {
        return false;
    }
    uint8_t n = 0;
    while (n < pattern_length && search_name[n] != 0) {
        pattern_buffer[n] = search_name[n];
        ++n;
    }
    pattern_buffer[n] = 0;
    dialogs::edit_string(pattern_buffer, pattern_length);
    screen::close_windows_to(mark);
    return true;
}

}  // namespace

Check check_download_name(const char* typed)
{
    const char* const name = without_leading_blanks(typed);
    if (is_nul_device(name)) {
        return Check::accept;
    }
    // A disk that cannot be read may hold the file: the check aborts.
    const DosResult opened = platform::dos_open(name, read_only_access);
    if (screen::show_critical_error(opened.error)) {
        return Check::abort;
    }
    if (!opened.ok()) {
        return Check::accept;
    }
    platform::dos_close(opened.value);
    return dialogs::ask_yes_no(overwrite_warning) ? Check::accept : Check::abort;
}

// Each new pattern starts the check again, as often as the user asks for
// one; the rounds follow one another, so the stack never grows with them.
Check check_upload_name(const char* name)
{
    const char* next = name;
    for (;;) {
        const Check outcome = check_round(next);
        if (outcome == Check::accept || outcome == Check::abort) {
            return outcome;
        }
        if (outcome == Check::no_files && !dialogs::ask_yes_no(no_files_question)) {
            return Check::abort;
        }
        if (!prompt_for_pattern()) {
            return Check::abort;
        }
        next = pattern_buffer;
    }
}

Check check_file_name(Direction direction, const char* name)
{
    return direction == Direction::upload ? check_upload_name(name) : check_download_name(name);
}

}  // namespace transfer
