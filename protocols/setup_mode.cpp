#include "protocols/setup_mode.h"

#include "config/config_file.h"
#include "dialogs/field_editors.h"
#include "dialogs/form.h"
#include "dialogs/line_editor.h"
#include "protocols/protocol_menu.h"
#include "screen/window.h"

namespace protocols {

namespace {

using config::current_protocol;
using dialogs::FieldSpec;
using dialogs::rule;

constexpr screen::WindowSpec form_bounds{{0, 2, 17, 77}, {}};

inline constexpr auto setup_form_text = screen::join_text(
    "                      Brindlecom External Protocol Setup\r\n",
    rule,
    " Protocol name\r\n"
    " Is Protocol friendly?\r\n",
    rule,
    " Send Command\r\n\n"
    " File name required\r\n"
    " Global filenames allowed\r\n",
    rule,
    " Receive Command\r\n\n"
    " File name required\r\n"
    " Global filenames allowed\r\n",
    rule,
    "      Edit entries as desired, then press \xFF\xC2" "F10\xFF\xC0 or \xFF\xC2" "Esc\xFF\xC0 to exit this menu.");

constexpr FieldSpec text_field(uint8_t row, uint8_t column, uint8_t width, uint8_t wrap_width, uint8_t up,
                               uint8_t down, char* data)
{
    return FieldSpec{row,       column,
                     width,     wrap_width,
                     {up, down, up, down},
                     dialogs::edit_text_field,
                     dialogs::show_text_field,
                     data};
}

constexpr FieldSpec yes_no_field(uint8_t row, uint8_t up, uint8_t down, char* data)
{
    return FieldSpec{row, 29, 1, 0, {up, down, up, down}, dialogs::edit_yes_no, dialogs::show_char_field, data};
}

// The fields form one ring; Left and Right move like Up and Down.
constexpr FieldSpec setup_fields[] = {
    text_field(3, 29, config::name_length, 0, 7, 1, current_protocol.name),
    yes_no_field(4, 0, 2, &current_protocol.friendly),
    text_field(6, 20, config::command_length, 54, 1, 3, current_protocol.send.command),
    yes_no_field(8, 2, 4, &current_protocol.send.name_required),
    yes_no_field(9, 3, 5, &current_protocol.send.global_allowed),
    text_field(11, 20, config::command_length, 54, 4, 6, current_protocol.receive.command),
    yes_no_field(13, 5, 7, &current_protocol.receive.name_required),
    yes_no_field(14, 6, 0, &current_protocol.receive.global_allowed),
};
static_assert(dialogs::count_of(setup_fields) == 8);
static_assert(dialogs::neighbours_in_range(setup_fields));
static_assert(dialogs::entries_inside(setup_fields, form_bounds.top, form_bounds.left, form_bounds.bottom,
                                      form_bounds.right));

}  // namespace

screen::WindowSpec setup_form_window = form_bounds;

namespace {

const screen::TextBlock setup_form_block = screen::text_block(setup_form_window, setup_form_text.text);
const dialogs::FormSpec setup_form = dialogs::form_spec(setup_form_block, setup_fields);

}  // namespace

void reset_setup_form_window()
{
    setup_form_window = form_bounds;
}

void run_setup()
{
    const screen::WindowMark background = screen::window_mark();
    screen::open_window({0, 0, 24, 79}, screen::palette_a.text(), screen::palette_a.text());
    for (;;) {
        const Choice choice = choose_protocol(setup_menu_help);
        if (choice == Choice::quit) {
            break;
        }
        const uint8_t slot = slot_of(choice);
        // Without its help the form would fail as well: the slot stays as it was.
        const screen::WindowMark help = screen::window_mark();
        if (!screen::show_text_block(edit_form_help, true)) {
            continue;
        }
        dialogs::run_form(setup_form, 0);
        screen::close_windows_to(help);
        config::protocol_table[slot] = current_protocol;
    }
    config::save_config();
    screen::close_windows_to(background);
}

}  // namespace protocols
