#include "protocols/setup_mode.h"

#include "config/config_file.h"
#include "dialogs/field_editors.h"
#include "dialogs/form.h"
#include "dialogs/line_editor.h"
#include "keyboard/keyboard.h"
#include "process/environment.h"
#include "protocols/protocol_menu.h"
#include "protocols/state.h"
#include "screen/dos_error.h"
#include "screen/window.h"
#include "text/text.h"

namespace protocols {

namespace {

using config::current_protocol;
using dialogs::FieldSpec;
using dialogs::rule;

// The title's 22 blanks and the last row's 6 are the renderer's repeat
// escape (FF n c), which draws the same cells in fewer bytes.
// clang-format off
inline constexpr auto setup_form_text = screen::join_text(
    "\xFF\x16 Brindlecom External Protocol Setup\r\n",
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
    "\xFF\x06 Edit entries as desired, then press \xFF\xC2" "F10\xFF\xC0 or \xFF\xC2" "Esc\xFF\xC0 to exit this menu.");
// clang-format on

constexpr FieldSpec text_field(uint8_t row, uint8_t column, uint8_t width, uint8_t wrap_width, uint8_t up, uint8_t down,
                               char* data)
{
    return FieldSpec{
        row, column, width, wrap_width, {up, down, up, down}, dialogs::edit_text_field, dialogs::show_text_field, data};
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
static_assert(dialogs::entries_inside(setup_fields, setup_form_window));

const screen::TextBlock setup_form_block = screen::text_block(setup_form_window, setup_form_text.text);

const dialogs::FormSpec setup_form =
    dialogs::form_spec(setup_form_block, setup_fields, keyboard::scan::f3, &state.command_preview);

// The path and DOS's reason go in between, on text rows 1 to 3.
inline constexpr char save_failed_text[] = " The protocols could not be saved to";
// clang-format off
inline constexpr char save_failed_question[] =
    "\r\n \xFF\xC2" "N\xFF\xC0: back to the menu, changes kept (leaving it saves again)\r\n"
    " \xFF\xC2" "Y\xFF\xC0: leave without saving them";
// Below the menu and the form: the keys their texts do not name.
inline constexpr char key_line[] =
    " Menu: \xFF\xC2" "Del\xFF\xC0 clears a slot    Form: \xFF\xC2" "F3\xFF\xC0 previews the commands";
// clang-format on
constexpr uint8_t key_line_row = 24;

inline constexpr char disk_full_text[] = "Insufficient disk space\r\n";
constexpr uint8_t path_row = 1;
constexpr uint8_t reason_row = 3;

const screen::TextBlock save_failed_block = screen::text_block(save_failed_window, save_failed_text);

void print_at_row(uint8_t row)
{
    screen::window_state.cursor_row = static_cast<uint8_t>(screen::window_state.top + row);
    screen::window_state.cursor_col = static_cast<uint8_t>(screen::window_state.left + 1);
}

// Which file and why, then whether to leave without it: true for leave. A
// box that cannot be shown leaves, or a menu short of memory as well would
// never let the user go.
bool leave_unsaved(uint16_t error)
{
    if (process::full_path_name(config::config_path, state.shown_path) != process::FullPath::ok) {
        memcpy(state.shown_path, config::config_path, text::length(config::config_path) + 1u);
    }
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(save_failed_block, true)) {
        return true;
    }
    print_at_row(path_row);
    screen::print_literal(platform::far_of(state.shown_path), sizeof(state.shown_path));
    print_at_row(reason_row);
    screen::print_text(error == config::disk_full ? platform::far_of(disk_full_text) : screen::dos_error_message(error),
                       *save_failed_window.palette);
    screen::print_text(platform::far_of(save_failed_question), *save_failed_window.palette);
    const bool leave = keyboard::read_yes_no();
    screen::close_windows_to(mark);
    return leave;
}

// The menu and the form until the user leaves the menu.
void edit_table()
{
    for (;;) {
        const Choice choice = choose_protocol(setup_menu_help, SlotClearing::on);
        if (choice.quit()) {
            return;
        }
        const uint8_t slot = choice.slot;
        // Without its help the form would fail as well: the slot stays as it was.
        const screen::WindowMark help = screen::window_mark();
        if (!screen::show_text_block(edit_form_help, true)) {
            continue;
        }
        dialogs::run_form(setup_form, 0);
        screen::close_windows_to(help);
        config::protocol_table[slot] = current_protocol;
    }
}

}  // namespace

SetupEnd run_setup(void (*preview)())
{
    state.command_preview = preview;
    const screen::WindowMark background = screen::window_mark();
    if (screen::open_window({0, 0, key_line_row, 79}, screen::palette_a.text(), screen::palette_a.text())) {
        screen::window_state.cursor_row = key_line_row;
        screen::print_text(platform::far_of(key_line), screen::palette_a);
    }
    SetupEnd end = SetupEnd::not_saved;
    for (;;) {
        edit_table();
        const uint16_t error = config::save_config();
        if (error == 0) {
            end = SetupEnd::saved;
            break;
        }
        if (leave_unsaved(error)) {
            break;
        }
    }
    screen::close_windows_to(background);
    return end;
}

}  // namespace protocols
