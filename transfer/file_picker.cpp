#include "transfer/file_picker.h"

#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/dos_error.h"
#include "screen/teletype.h"
#include "screen/window.h"
#include "text/bounded_text.h"
#include "text/text.h"

namespace transfer {

namespace {

using keyboard::KeyCode;
using platform::DosResult;
using platform::FarPtr;
using screen::window_state;

// Escape bytes are split from the text after them: "\xC2" "C" would
// otherwise read as one hex escape.
// kept as is: the three blanks before the Enter key's glyph.
// clang-format off
inline constexpr char picker_help_text[] =
    " Move cursor to your choice and press   "
    "\xFF\xC2" "\x11\xC4\xD9" "\xFF\xC0" ".  Press "
    "\xFF\xC2" "Esc" "\xFF\xC0" " or " "\xFF\xC2" "F10" "\xFF\xC0" " to abort.\r\n\n"
    " Press " "\xFF\xC2" "C" "\xFF\xC0" " to change the search pattern.";
inline constexpr char pattern_notice_text[] = " This filename search used the following search pattern: \r\n ";
// The list window's first three rows; the names start after them.
inline constexpr char page_markers[] = " Last Page\r\n Next Page\r\n" "\xFF\xC7" "\xFF\x0E\xC4" "\xFF\xC0" " ";
inline constexpr char name_separator[] = "\r\n ";

const screen::TextBlock picker_help = screen::text_block(picker_help_window, picker_help_text);
const screen::TextBlock pattern_notice = screen::text_block(pattern_notice_window, pattern_notice_text);
// The pattern's room: the notice's last two inside rows, one column in
// from each side. The renderer never scrolls, so more would wrap over it.
constexpr uint16_t pattern_shown_most =
    2 * (pattern_notice_window.right - pattern_notice_window.left - 1 - 2);
static_assert(pattern_shown_most == 112);

constexpr const char* all_files_here = all_files_below + 1;  // "*.*"
// clang-format on
constexpr uint16_t all_files_here_size = sizeof(all_files_below) - 1;  // "*.*" and its NUL

constexpr uint16_t slot_size = 16;
constexpr uint16_t list_paragraphs_wanted = 0x400;
constexpr uint8_t names_per_page = 19;
constexpr uint16_t not_found = 0xFFFF;

// The list window, inside its frame: rows 1 to 22, columns 65 to 78.
constexpr screen::Rect list_area{0, 64, 23, 79};
constexpr uint8_t list_inner_right = list_area.right - 1;  // where a bar stops
constexpr uint8_t bar_last_page = 0;
constexpr uint8_t bar_next_page = 1;
constexpr uint8_t bar_first_name = 2;
constexpr uint8_t bar_col = 66;
constexpr uint8_t bar_width = 12;

constexpr Picker& picker = state.picker;

using platform::Found;

uint16_t last_index_of(char wanted)
{
    for (uint16_t i = text::length(search_name); i > 0; --i) {
        if (search_name[i - 1] == wanted) {
            return static_cast<uint16_t>(i - 1);
        }
    }
    return not_found;
}

// search_name from `at` on replaced by `tail`; false, and search_name as
// it was, when that does not fit.
bool put_into_search_name(uint16_t at, const char* tail)
{
    return text::BoundedText<search_name_size - 1>::put(search_name, at, tail);
}

bool append_to_search_name(const char* tail)
{
    return put_into_search_name(text::length(search_name), tail);
}

bool names_directory()
{
    const uint16_t length = text::length(search_name);
    if (length == 0) {
        return true;
    }
    const char last = search_name[length - 1];
    return last == '\\' || last == ':';
}

// Asks for 400h paragraphs, or once more for the largest block DOS has:
// taken after the windows, so that it never leaves them without memory.
bool get_name_list()
{
    uint16_t paragraphs = list_paragraphs_wanted;
    DosResult block = platform::dos_allocate(paragraphs);
    if (!block.ok()) {
        paragraphs = block.value;
        if (paragraphs == 0) {
            return false;
        }
        block = platform::dos_allocate(paragraphs);
        if (!block.ok()) {
            return false;
        }
    }
    picker.name_list = FarPtr{0, block.value};
    picker.list_capacity = paragraphs;
    picker.name_count = 0;
    picker.page_start = 0;
    return true;
}

void release_name_list()
{
    platform::dos_free(picker.name_list.segment);
}

FarPtr slot_at(uint16_t slot)
{
    return picker.name_list.plus(static_cast<uint16_t>(slot * slot_size));
}

void set_search_area()
{
    platform::dos_set_dta(platform::far_of(picker.search_area));
}

Found find_first()
{
    set_search_area();
    const DosResult result = platform::dos_find_first(search_name, platform::file_attribute::archive);
    const Found found = platform::found_of(result);
    // A disk error is told once, and the stages after it are not tried.
    if (found == Found::none && screen::show_critical_error(result.error)) {
        return Found::stop;
    }
    return found;
}

// The name as given, then as a directory, then as the start of names.
Found search_in_stages()
{
    Found found = find_first();
    if (found != Found::none) {
        return found;
    }
    if (!append_to_search_name(all_files_below)) {
        return Found::none;
    }
    found = find_first();
    if (found != Found::none) {
        return found;
    }
    const uint16_t appended = last_index_of('\\');
    memcpy(search_name + appended, all_files_here, all_files_here_size);
    return find_first();
}

// false when the search was ordered to stop.
bool collect_names()
{
    for (;;) {
        const FarPtr found = platform::far_of(picker.search_area).plus(platform::find_area::name_at);
        platform::far_copy(slot_at(picker.name_count), found, found_name_size);
        ++picker.name_count;
        if (picker.name_count == picker.list_capacity) {
            return true;
        }
        set_search_area();
        const DosResult next = platform::dos_find_next();
        if (!next.ok()) {
            // A disk error ends the list where it stands, told.
            screen::show_critical_error(next.error);
            return platform::found_of(next) != Found::stop;
        }
    }
}

uint8_t bar_row()
{
    return static_cast<uint8_t>(picker.bar_index < bar_first_name ? picker.bar_index + 1 : picker.bar_index + 2);
}

void paint_current_bar()
{
    picker.bar_cell = screen::Position{bar_row(), bar_col};
    screen::paint_bar(picker.bar_cell.row, picker.bar_cell.col, bar_width, screen::palette_a.field(), list_inner_right);
}

void draw_page()
{
    picker.bar_index = bar_last_page;
    picker.names_on_page = 0;
    const screen::Palette& palette = *picker_help_window.palette;
    screen::print_text(platform::far_of(page_markers), palette);
    for (uint16_t slot = picker.page_start; picker.names_on_page < names_per_page && slot < picker.name_count; ++slot) {
        platform::far_copy(platform::far_of(picker.name_holder), slot_at(slot), found_name_size);
        screen::print_literal(platform::far_of(picker.name_holder), found_name_size);
        screen::print_text(platform::far_of(name_separator), palette);
        ++picker.names_on_page;
    }
    paint_current_bar();
}

void turn_page(uint16_t new_start)
{
    screen::clear_window();
    picker.page_start = new_start;
    draw_page();
}

void move_bar(bool up)
{
    const uint8_t last = static_cast<uint8_t>(picker.names_on_page + 1);
    if (up) {
        picker.bar_index = picker.bar_index == 0 ? last : static_cast<uint8_t>(picker.bar_index - 1);
    } else {
        picker.bar_index = picker.bar_index == last ? 0 : static_cast<uint8_t>(picker.bar_index + 1);
    }
    screen::paint_bar(picker.bar_cell.row, picker.bar_cell.col, bar_width, screen::palette_a.text(), list_inner_right);
    paint_current_bar();
}

// The picked name goes after the pattern's directory; false when it would
// not fit there, and then nothing is written.
bool take_picked_name(uint16_t slot)
{
    platform::far_copy(platform::far_of(picker.name_holder), slot_at(slot), found_name_size);
    picker.name_holder[found_name_size - 1] = 0;
    uint16_t separator = last_index_of('\\');
    if (separator == not_found) {
        separator = last_index_of(':');
    }
    return put_into_search_name(separator == not_found ? 0 : static_cast<uint16_t>(separator + 1), picker.name_holder);
}

// Enter on the bar's line; true once a name is taken.
bool carry_out()
{
    if (picker.bar_index == bar_last_page) {
        const uint16_t start = picker.page_start;
        turn_page(start > 0 ? static_cast<uint16_t>(start - names_per_page) : start);
        return false;
    }
    if (picker.bar_index == bar_next_page) {
        const bool more = picker.page_start + names_per_page < picker.name_count;
        turn_page(more ? static_cast<uint16_t>(picker.page_start + names_per_page) : picker.page_start);
        return false;
    }
    return take_picked_name(static_cast<uint16_t>(picker.page_start + picker.bar_index - bar_first_name));
}

// The help, the notice and the empty list window; false at the first that
// cannot be opened, which stops the others from being tried.
bool show_picker()
{
    if (!screen::show_text_block(picker_help, true) || !screen::show_text_block(pattern_notice, true)) {
        return false;
    }
    // The pattern wraps inside the notice's text, one column in.
    ++window_state.left;
    --window_state.right;
    screen::print_end_of(search_name, pattern_shown_most);
    if (!screen::open_window(list_area, screen::palette_a.text(), screen::palette_a.frame())) {
        return false;
    }
    screen::draw_frame();
    window_state.cursor_row = static_cast<uint8_t>(list_area.top + 1);
    window_state.cursor_col = static_cast<uint8_t>(list_area.left + 1);
    return true;
}

Check read_picker_keys()
{
    for (;;) {
        const KeyCode key = keyboard::read_key();
        const uint8_t character = key.character();
        if (character == keyboard::character_of::escape || key.is(keyboard::scan::f10)) {
            return Check::abort;  // Esc typed on the keypad as well
        }
        if (character == keyboard::character_of::enter) {
            if (carry_out()) {
                return Check::accept;
            }
        } else if ((character & 0xDF) == 'C') {
            return Check::new_pattern;
        } else if (key.is(keyboard::scan::up)) {
            move_bar(true);
        } else if (key.is(keyboard::scan::down)) {
            move_bar(false);
        }
    }
}

// With the windows up: the list in what memory is left, then the keys.
Check list_and_pick()
{
    if (!get_name_list()) {
        return Check::abort;
    }
    Check outcome = Check::abort;
    if (collect_names()) {
        draw_page();
        outcome = read_picker_keys();
    }
    release_name_list();
    return outcome;
}

}  // namespace

Check pick_file()
{
    if (names_directory()) {
        append_to_search_name(all_files_here);  // a name under test leaves room for it
    }
    if (search_in_stages() != Found::some) {
        return Check::no_files;
    }
    // The first name found waits in the search area while the windows open.
    const screen::WindowMark mark = screen::window_mark();
    const Check outcome = show_picker() ? list_and_pick() : Check::abort;
    screen::close_windows_to(mark);
    return outcome;
}

}  // namespace transfer
