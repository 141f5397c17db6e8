#include "protocols/protocol_menu.h"

#include "config/config_file.h"
#include "dialogs/menu.h"
#include "dialogs/question.h"
#include "protocols/setup_mode.h"
#include "protocols/state.h"
#include "screen/window.h"
#include "text/text.h"

namespace protocols {

State state;

namespace {

inline constexpr char setup_help_text[] =
    " Use the arrow keys to select a protocol to\r\n"
    " modify and press the enter key, or press\r\n"
    " the letter of your choice.";
inline constexpr char edit_help_text[] =
    " Make desired changes and press F10 or Esc\r\n"
    " to exit to selection menu.";
// kept as is: the word broken "proto-" / "col" and the two blanks before
// "the letter" are the system's own text.
inline constexpr char transfer_help_text[] =
    " Use the arrow keys to highlight the proto-\r\n"
    " col of your choice and press enter or press  the letter of your selection.";

// kept as is: "Extermal" is the system's own title, on every screen and
// picture of the menu.
inline constexpr char menu_title[] = " Brindlecom Extermal Protocols ";
static_assert(sizeof(menu_title) - 1 == 31);  // fills the first line; the text wraps on
inline constexpr char menu_quit[] = " Q) Quit";

// The menu's text, built when the menu opens: each slot's line inserts the
// slot's name where it stands in the table, literally and at most 26
// characters of it, so a name is shown as it stands and never acts.
constexpr uint16_t slot_line_size = 4 + screen::literal_insert_size + 2;  // " A) ", the name's insert, CR LF
static_assert(menu_text_size == (sizeof(menu_title) - 1) + 2 * (sizeof(dialogs::rule) - 1) +
                                    config::slot_count * slot_line_size + (sizeof(menu_quit) - 1) + 1);

// A slot's bar: from its letter at column 2 over 29 cells, up to the last
// column but one inside the frame; Left and Right move like Up and Down.
constexpr dialogs::MenuItem item(uint8_t row, char hot_key, uint8_t up, uint8_t down)
{
    return dialogs::MenuItem{row, 2, 29, static_cast<uint8_t>(hot_key), {up, down, up, down}};
}

// clang-format off
constexpr dialogs::MenuItem protocol_menu_items[] = {
    item(3, 'A', 15, 1),    item(4, 'B', 0, 2),     item(5, 'C', 1, 3),     item(6, 'D', 2, 4),
    item(7, 'E', 3, 5),     item(8, 'F', 4, 6),     item(9, 'G', 5, 7),     item(10, 'H', 6, 8),
    item(11, 'I', 7, 9),    item(12, 'J', 8, 10),   item(13, 'K', 9, 11),  item(14, 'L', 10, 12),
    item(15, 'M', 11, 13), item(16, 'N', 12, 14), item(17, 'O', 13, 15), item(19, 'Q', 14, 0),
};
// clang-format on
static_assert(dialogs::count_of(protocol_menu_items) == config::slot_count + 1);  // the slots and Quit
static_assert(dialogs::neighbours_in_range(protocol_menu_items));
static_assert(dialogs::entries_inside(protocol_menu_items, protocol_menu_window));

// The question before a slot is cleared, beside the menu so that the bar
// on the slot stays in sight; the slot's letter is written in.
// clang-format off
char clear_question_text[] = " Clear slot A? Press \xFF\xC2" "Y" "\xFF\xC0 or \xFF\xC2" "N" "\xFF\xC0.";
// clang-format on
constexpr uint16_t clear_question_letter = 12;
const screen::TextBlock clear_question_block = screen::text_block(clear_question_window, clear_question_text);

void append(char*& at, const char* text)
{
    while (*text != 0) {
        *at++ = *text++;
    }
}

void build_menu_text()
{
    char* at = state.protocol_menu_text;
    append(at, menu_title);
    append(at, dialogs::rule);
    for (uint8_t slot = 0; slot < config::slot_count; ++slot) {
        *at++ = ' ';
        *at++ = static_cast<char>('A' + slot);
        *at++ = ')';
        *at++ = ' ';
        at = screen::put_literal_insert(at, platform::far_of(config::protocol_table[slot].name), config::name_length);
        *at++ = screen::control::carriage_return;
        *at++ = screen::control::line_feed;
    }
    append(at, dialogs::rule);
    append(at, menu_quit);
    *at = 0;
}

// Del on a slot of the setup menu: asked first, then the default record.
bool clear_slot(uint8_t item)
{
    if (state.slot_clearing == SlotClearing::off || item >= config::slot_count) {
        return false;  // transfer mode, or Quit
    }
    clear_question_text[clear_question_letter] = static_cast<char>('A' + item);
    if (!dialogs::ask_yes_no(clear_question_block)) {
        return false;
    }
    config::reset_slot(item);
    return true;
}

const screen::TextBlock protocol_menu_block{&protocol_menu_window, state.protocol_menu_text, menu_text_size};
const dialogs::MenuSpec protocol_menu =
    dialogs::menu_spec('Q', protocol_menu_block, protocol_menu_items, keyboard::scan::del, clear_slot);

}  // namespace

const screen::TextBlock setup_menu_help = screen::text_block(help_window, setup_help_text);
const screen::TextBlock edit_form_help = screen::text_block(help_window, edit_help_text);
const screen::TextBlock transfer_menu_help = screen::text_block(help_window, transfer_help_text);

Choice choose_protocol(const screen::TextBlock& help, SlotClearing clearing)
{
    // Without its help the menu would fail as well: one error box, and quit.
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(help, true)) {
        return Choice{};
    }
    build_menu_text();
    state.slot_clearing = clearing;
    const uint8_t chosen = static_cast<uint8_t>(dialogs::run_menu(protocol_menu, 0) - 1);
    screen::close_windows_to(mark);
    if (chosen >= config::slot_count) {
        return Choice{};
    }
    config::current_protocol = config::protocol_table[chosen];
    return Choice{chosen};
}

}  // namespace protocols
