#include "tests/dos/dialog_demo.h"

#include "dialogs/field_editors.h"
#include "dialogs/form.h"
#include "dialogs/line_editor.h"
#include "dialogs/menu.h"
#include "dialogs/specs.h"
#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "process/process.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "text/text.h"

namespace {

using dialogs::FieldSpec;
using dialogs::MenuItem;
using screen::window_state;

// DOS refused the memory or DLGDEMO.OUT: never a menu choice.
constexpr uint8_t failed_exit = 9;

inline constexpr char title[] = " DLGDEMO: a menu, a form, and the data they edited";

// ---- The menu: three items, Esc standing for the last --------------------------

constexpr screen::WindowSpec menu_window{{3, 30, 8, 50}, &screen::palette_a};
inline constexpr char menu_text[] = " Pick one:\r\n A) Alpha\r\n B) Bravo\r\n C) Charlie";
const screen::TextBlock menu_block = screen::text_block(menu_window, menu_text);
// Rows count from the frame's row; Up and Down (Left and Right alike) go round.
constexpr MenuItem menu_items[] = {
    {2, 2, 12, 'A', {2, 1, 2, 1}},
    {3, 2, 12, 'B', {0, 2, 0, 2}},
    {4, 2, 12, 'C', {1, 0, 1, 0}},
};
static_assert(dialogs::neighbours_in_range(menu_items));
static_assert(dialogs::entries_inside(menu_items, menu_window));
const dialogs::MenuSpec menu = dialogs::menu_spec('C', menu_block, menu_items);

// ---- The form: a text wrapping in a band of 20 columns, and a yes/no ----------

constexpr uint8_t text_width = 40;
constexpr uint8_t text_wrap_width = 20;
char text_data[text_width + 1] = "Hello";
char flag_data[1] = {'N'};

constexpr screen::WindowSpec form_window{{5, 8, 12, 50}, &screen::palette_b};
// The bars stand just right of the band (column 38): a row that runs past
// its 20 cells overwrites them.
inline constexpr char form_text[] =
    " Text:                       |\r\n"
    "                             |\r\n"
    "\r\n"
    " Ready (Y/N):\r\n"
    "\r\n"
    " F10 or Esc ends the form.";
const screen::TextBlock form_block = screen::text_block(form_window, form_text);
constexpr FieldSpec form_fields[] = {
    {1, 10, text_width, text_wrap_width, {1, 1, 1, 1}, dialogs::edit_text_field, dialogs::show_text_field, text_data},
    {4, 15, 1, 0, {0, 0, 0, 0}, dialogs::edit_yes_no, dialogs::show_char_field, flag_data},
};
static_assert(dialogs::neighbours_in_range(form_fields));
static_assert(dialogs::entries_inside(form_fields, form_window));
const dialogs::FormSpec form = dialogs::form_spec(form_block, form_fields);

// ---- What the form left: on the screen and in DLGDEMO.OUT ----------------------

constexpr screen::WindowSpec data_window{{14, 4, 20, 60}, &screen::palette_b};
inline constexpr char data_text[] =
    " Text: [\r\n"
    " Flag: [\r\n"
    " Menu choice:\r\n"
    " Form left on field:\r\n"
    " Any key ends.";
const screen::TextBlock data_block = screen::text_block(data_window, data_text);
inline constexpr char closing_bracket[] = "]";
char digits[2] = {};  // the menu's choice, the form's last field

// The text, CR LF, the flag, CR LF.
char out_data[text_width + 5] = {};
inline constexpr char out_name[] = "DLGDEMO.OUT";

// Data drawn as it stands, from an absolute cell.
void show_at(uint8_t row, uint8_t col, const char* data, uint16_t count)
{
    window_state.cursor_row = row;
    window_state.cursor_col = col;
    screen::print_literal(platform::far_of_bytes(data, count), count);
}

bool write_out()
{
    uint16_t n = text::length(text_data);
    memcpy(out_data, text_data, n);
    out_data[n++] = '\r';
    out_data[n++] = '\n';
    out_data[n++] = flag_data[0];
    out_data[n++] = '\r';
    out_data[n++] = '\n';
    const platform::DosResult created = platform::dos_create(out_name, 0);
    if (!created.ok()) {
        return false;
    }
    const platform::DosResult written = platform::dos_write(created.value, out_data, n);
    const bool closed = platform::dos_close(created.value).ok();
    return written.ok() && written.value == n && closed;
}

void show_data(uint8_t choice, uint8_t last_field)
{
    if (!screen::show_text_block(data_block, true)) {
        return;
    }
    const uint8_t top = static_cast<uint8_t>(data_window.top + 1);
    const uint8_t left = static_cast<uint8_t>(data_window.left + 1);
    window_state.attribute = data_window.palette->field();
    show_at(top, static_cast<uint8_t>(left + 8), text_data, sizeof(text_data));
    screen::print_literal(platform::far_of(closing_bracket), 1);
    show_at(static_cast<uint8_t>(top + 1), static_cast<uint8_t>(left + 8), flag_data, sizeof(flag_data));
    screen::print_literal(platform::far_of(closing_bracket), 1);
    digits[0] = static_cast<char>('0' + choice);
    digits[1] = static_cast<char>('0' + last_field);
    show_at(static_cast<uint8_t>(top + 2), static_cast<uint8_t>(left + 14), &digits[0], 1);
    show_at(static_cast<uint8_t>(top + 3), static_cast<uint8_t>(left + 21), &digits[1], 1);
}

}  // namespace

void dialog_demo()
{
    process::psp_segment = platform::entry_psp_segment();
    // Memory beyond the program goes back to DOS, as BRINDEXT.COM gives it,
    // so that windows have somewhere to save what they cover.
    if (!platform::dos_resize(process::psp_segment, platform::program_paragraphs()).ok()) {
        platform::dos_terminate(failed_exit);
        return;
    }
    screen::init_video();
    if (screen::screen_segment == 0xB000) {
        screen::palette_a = screen::mono_palette_a;
        screen::palette_b = screen::mono_palette_b;
    }

    const screen::WindowMark start = screen::window_mark();
    if (!screen::open_window({0, 0, 24, 79}, screen::palette_a.text(), screen::palette_a.text())) {
        platform::dos_terminate(failed_exit);
        return;
    }
    show_at(0, 0, title, text::length(title));

    const uint8_t choice = dialogs::run_menu(menu, 0);
    const uint8_t last_field = dialogs::run_form(form, 0);
    // A key with the form gone: the screen must be the one it covered.
    keyboard::read_key();

    const bool written = write_out();
    show_data(choice, last_field);
    keyboard::read_key();
    screen::close_windows_to(start);
    platform::dos_terminate(written ? choice : failed_exit);
}
