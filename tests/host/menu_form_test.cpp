// The menu selector and the form editor, driven by key scripts.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "dialogs/field_editors.h"
#include "dialogs/form.h"
#include "dialogs/line_editor.h"
#include "dialogs/menu.h"
#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"

namespace {

using namespace keys;
using dialogs::FieldSpec;
using dialogs::MenuItem;
using testing_support::ScreenPc;

// ---- A menu of four items in rows 1 to 4 of its frame ----------------------------

constexpr screen::WindowSpec menu_window{{2, 0, 8, 20}, &screen::colour_palette_a};
// Each row starts with a blank, so the letters stand in column 2, where the bar of their item
// begins.
inline constexpr char menu_text[] = " A) one\r\n B) two\r\n B) too\r\n Q) quit";
const screen::TextBlock menu_block = screen::text_block(menu_window, menu_text);
// Row, column and width of the bar come first, then the hot key, then four neighbours as
// zero-based indices. The first and third neighbour serve Up and Left, the second and fourth Down
// and Right. The first item has 3 for Up, which wraps to Q, and 1 for Down. B stands twice on
// purpose, for the case of a shared hot key.
constexpr MenuItem menu_items[] = {
    {1, 2, 10, 'A', {3, 1, 3, 1}},
    {2, 2, 10, 'B', {0, 2, 0, 2}},
    {3, 2, 10, 'B', {1, 3, 1, 3}},
    {4, 2, 10, 'Q', {2, 0, 2, 0}},
};
// Checked while compiling, so a wrong table stops the build before a key script can run on it.
// This is why the table and its window are constexpr.
static_assert(dialogs::neighbours_in_range(menu_items));
static_assert(dialogs::entries_inside(menu_items, menu_window));

class Menu : public ScreenPc {};

struct MenuCase {
    const char* what;
    // 0 means that Esc has no hot key to stand for.
    uint8_t escape_key;
    std::vector<uint16_t> script;
    // Counted from 1, while the neighbours and the start item passed to run_menu count from 0.
    uint8_t chosen;
};

TEST_F(Menu, ChoosesByEnterHotKeyOrEsc)
{
    // Where a script tests keys that must do nothing, a closing Enter shows where the bar stayed.
    // Right, Right, Left goes through the indices 1, 2, 1, so Enter gives 2. The keypad case
    // carries the same character code as Esc, but must leave the bar on item 1 instead of choosing
    // Q.
    const MenuCase cases[] = {
        {"Enter on the first item", 'Q', {enter}, 1},
        {"Down then Enter", 'Q', {down, enter}, 2},
        {"Up from the first wraps to the last", 'Q', {up, enter}, 4},
        {"Right and Left move like Down and Up", 'Q', {right, right, left, enter}, 2},
        {"a lower-case hot key chooses at once", 'Q', typed("a"), 1},
        {"two items with one hot key: the lower", 'Q', typed("b"), 2},
        {"Esc stands for its hot key", 'Q', {esc}, 4},
        {"with no escape key Esc does nothing", 0, {esc, down, enter}, 2},
        {"Alt-keypad 27 is no Esc", 'Q', std::vector<uint16_t>{alt_keypad_27, enter}, 1},
        {"keys of no item are ignored", 'Q', typed("9z") + enter, 1},
        {"other extended keys leave the bar", 'Q', {f1, f10, home, pgdn, enter}, 1},
        {"Ctrl-M is Enter", 'Q', {down, ctrl_m}, 2},
    };
    for (const MenuCase& c : cases) {
        const dialogs::MenuSpec menu = dialogs::menu_spec(c.escape_key, menu_block, menu_items);
        const std::string before = screen_bytes();
        // The whole script is queued first, because run_menu returns only once an item is chosen.
        sim::push_keys(c.script);
        EXPECT_EQ(dialogs::run_menu(menu, 0), c.chosen) << c.what;
        EXPECT_EQ(screen_bytes(), before) << c.what;  // its window is closed again
        // The choosing key must be the last one read. The cases share one machine with no reset
        // between them, so a key left over would be read by the next menu.
        EXPECT_FALSE(keyboard::peek_key().waiting) << c.what;
    }
}

TEST_F(Menu, BarCoversItsWidthInTheHighlightAttribute)
{
    const dialogs::MenuSpec menu = dialogs::menu_spec('Q', menu_block, menu_items);
    // The marker stands between Down and Enter because the picture must be taken while the menu is
    // open; after the choice its window is gone.
    sim::start_key_script({down, sim::snapshot_marker, enter}, dump_prefix());
    static_cast<void>(dialogs::run_menu(menu, 0));
    const testing_support::Snapshot shown = snapshot(1);
    // Stops the test here, as the checks below need a picture to read.
    ASSERT_TRUE(shown.taken());
    EXPECT_EQ(shown.text(4, 1, 7), " B) two");
    // The window starts at row 2, column 0, so item 2 is on screen row 4 and its ten cells are
    // columns 2 to 11. Columns 1, 12 and 13 show that the bar ends on both sides.
    for (uint8_t col = 1; col <= 13; ++col) {
        const bool bar = col >= 2 && col < 12;
        // The cast prints the column as a number; a uint8_t would print as a character.
        EXPECT_EQ(shown.attribute(4, col), bar ? 0x4E : 0x1E) << int(col);
        EXPECT_EQ(shown.attribute(3, col), 0x1E) << int(col);  // the first item lost the bar
    }
}

// ---- A form like the setup form: text, yes/no and a 108/54 field ---------------

char name_data[27];
// A single character with no NUL after it, so it is compared and joined as a char, not as a
// string. The three arrays are static because the constexpr field table holds their addresses.
char flag_data[1];
// Holds the field's 108 characters and their NUL.
char command_data[112];

constexpr screen::WindowSpec form_window{{0, 2, 17, 77}, &screen::colour_palette_b};
inline constexpr char form_text[] = " Name\r\n Flag\r\n Command";
const screen::TextBlock form_block = screen::text_block(form_window, form_text);
// Positions count from the window's corner at row 0, column 2: column 29 is screen column 31. The
// two numbers after the column are the longest text and the characters per row, with 0 for a field
// that does not wrap. Neighbours are in the same order as in the menu.
constexpr FieldSpec form_fields[] = {
    {3, 29, 26, 0, {2, 1, 2, 1}, dialogs::edit_text_field, dialogs::show_text_field, name_data},
    {4, 29, 1, 0, {0, 2, 0, 2}, dialogs::edit_yes_no, dialogs::show_char_field, flag_data},
    {6, 20, 108, 54, {1, 0, 1, 0}, dialogs::edit_text_field, dialogs::show_text_field, command_data},
};
static_assert(dialogs::neighbours_in_range(form_fields));
static_assert(dialogs::entries_inside(form_fields, form_window));
const dialogs::FormSpec form = dialogs::form_spec(form_block, form_fields);

class Form : public ScreenPc {
protected:
    // The fields are globals that the tests edit, so their values are set again here for each
    // test.
    void SetUp() override
    {
        ScreenPc::SetUp();
        strcpy(name_data, "ABC");
        flag_data[0] = 'N';
        strcpy(command_data, "XFER");
    }
};

struct FormCase {
    const char* what;
    std::vector<uint16_t> script;
    // The zero-based index of the field that was current when F10 or Esc ended the form.
    uint8_t returned;
    std::string name;
    char flag;
};

TEST_F(Form, KeysMoveEditAndEnd)
{
    // An edit begins in insert mode before the first character, so X gives XABC, while Ins first
    // makes Z replace the A. Three Enters go through the fields 1, 2, 0. In the case of four
    // Rights, the first three bring the cursor past A, B and C, and the fourth leaves for field 1.
    const FormCase cases[] = {
        {"typing X on ABC gives XABC", typed("X") + f10, 0, "XABC", 'N'},
        {"Ins starts the editor in overwrite", std::vector<uint16_t>{ins} + typed("Z") + f10, 0, "ZBC", 'N'},
        {"Del starts the editor and deletes", {del, f10}, 0, "BC", 'N'},
        {"F1 starts the editor and erases", std::vector<uint16_t>{f1} + typed("q") + f10, 0, "q", 'N'},
        {"F2 starts the editor and gives back the value", std::vector<uint16_t>{del, f2, esc}, 0, "ABC", 'N'},
        {"Home, End, PgUp, PgDn and Alt keys change nothing", {home, end, pgup, pgdn, alt_x, f10}, 0, "ABC", 'N'},
        {"Enter moves down", {enter, enter, f10}, 2, "ABC", 'N'},
        {"Enter on the last field goes to the first", {enter, enter, enter, f10}, 0, "ABC", 'N'},
        {"Up from the first field goes to the last", {up, esc}, 2, "ABC", 'N'},
        {"y in a yes/no field stores Y", std::vector<uint16_t>{down} + typed("y") + f10, 1, "ABC", 'Y'},
        {"x in a yes/no field changes nothing", std::vector<uint16_t>{down} + typed("x") + f10, 1, "ABC", 'N'},
        {"Right in a yes/no field moves right at once", {down, right, f10}, 2, "ABC", 'N'},
        {"F1, Ins and Del in a yes/no field do nothing", {down, f1, ins, del, f10}, 1, "ABC", 'N'},
        {"Right through a text leaves it after its end", {right, right, right, right, f10}, 1, "ABC", 'N'},
        {"Esc inside an edit ends the form with the edit kept", typed("x") + esc, 0, "xABC", 'N'},
        {"Down inside an edit keeps it and moves", typed("x") + down + f10, 1, "xABC", 'N'},
    };
    for (const FormCase& c : cases) {
        // Every case counts on ABC, N and XFER again, whatever the one before it typed.
        fresh();
        const std::string before = screen_bytes();
        sim::push_keys(c.script);
        EXPECT_EQ(dialogs::run_form(form, 0), c.returned) << c.what;
        EXPECT_EQ(std::string(name_data), c.name) << c.what;
        EXPECT_EQ(flag_data[0], c.flag) << c.what;
        EXPECT_FALSE(keyboard::peek_key().waiting) << c.what;
        EXPECT_EQ(screen_bytes(), before) << c.what;
        // The form shows its insert cursor while it runs, so the normal shape has to be asked for
        // again at its end.
        EXPECT_EQ(requested_cursor_shape(), 0x0607) << c.what;
    }
}

TEST_F(Form, OpensWithValuesInTheNormalAttributeAndTheStartFieldHighlighted)
{
    // Fills the field to its last cell, with the change from a to b exactly where the second row
    // begins.
    strcpy(command_data, std::string(54, 'a').append(54, 'b').c_str());
    name_data[0] = '\xFF';  // data is drawn as it stands
    // The first picture is taken before any key, the second after two Downs have made the command
    // field current.
    sim::start_key_script({sim::snapshot_marker, down, down, sim::snapshot_marker, f10}, dump_prefix());
    dialogs::run_form(form, 0);

    const testing_support::Snapshot opened = snapshot(1);
    ASSERT_TRUE(opened.taken());
    // The literal is split because a hex escape takes in all hex digits after it, and B and C are
    // such digits.
    EXPECT_EQ(opened.text(3, 31, 4),
              "\xFF"
              "BC ");
    EXPECT_EQ(opened.attribute(3, 31), 0x6E);  // current field
    // The highlight covers the field's full width of 26, columns 31 to 56, not just the three
    // characters of its value.
    EXPECT_EQ(opened.attribute(3, 56), 0x6E);
    EXPECT_EQ(opened.attribute(3, 57), 0x1E);
    EXPECT_EQ(opened.text(4, 31, 1), "N");
    EXPECT_EQ(opened.attribute(4, 31), 0x19);  // other fields
    EXPECT_EQ(opened.text(6, 22, 54), std::string(54, 'a'));
    EXPECT_EQ(opened.text(7, 22, 54), std::string(54, 'b'));
    // The 80 by 25 cells take 4000 bytes at two each; the cursor's column and row follow them in
    // the dump.
    EXPECT_EQ(opened.bytes[4000], 31);  // the cursor on the current field
    EXPECT_EQ(opened.bytes[4001], 3);

    // The 108/54 field highlighted: 54 cells on each of two rows, none on a third.
    const testing_support::Snapshot command = snapshot(2);
    ASSERT_TRUE(command.taken());
    // The range goes one row and two columns beyond the band on each side, so a highlight that
    // spills over is caught as well as one that falls short.
    for (uint8_t row = 5; row <= 8; ++row) {
        for (uint8_t col = 20; col <= 77; ++col) {
            const bool band = (row == 6 || row == 7) && col >= 22 && col < 76;
            EXPECT_EQ(command.attribute(row, col) == 0x6E, band) << int(row) << "," << int(col);
        }
    }
    EXPECT_EQ(command.attribute(3, 31), 0x19);
}

TEST_F(Form, CommandFieldTakes108CharactersOnTwoRowsAndRefusesThe109th)
{
    // Empties the field; otherwise the typed characters would be inserted before XFER and fewer of
    // them would fit.
    command_data[0] = 0;
    sim::start_key_script(std::vector<uint16_t>{down, down} + typed(std::string(109, 'c')) + sim::snapshot_marker + f10,
                          dump_prefix());
    dialogs::run_form(form, 0);
    EXPECT_EQ(std::string(command_data), std::string(108, 'c'));
    const testing_support::Snapshot shown = snapshot(1);
    ASSERT_TRUE(shown.taken());
    // The 55th cell is one past the row's 54 and must stay blank.
    EXPECT_EQ(shown.text(6, 22, 55), std::string(54, 'c') + ' ');
    EXPECT_EQ(shown.text(7, 22, 55), std::string(54, 'c') + ' ');
    EXPECT_EQ(shown.text(8, 22, 2), "  ");
}

// ---- The form's own key, from every state an edit reaches -----------------------

// What the form's key found in the fields, each time; like a dialog of its
// own, it leaves the normal cursor behind.
std::vector<std::string> seen;
void note_fields()
{
    // With the values from SetUp this gives ABC|N|XFER. Each press of the key adds one entry, so
    // the order and number of presses can be checked too.
    seen.push_back(std::string(name_data) + "|" + flag_data[0] + "|" + command_data);
    screen::set_cursor_shape(screen::normal_cursor_shape);
}
dialogs::FormCommand form_command = note_fields;
// The same fields as the plain form, but F3 calls note_fields. form_spec gets the address of the
// form_command variable, not the function itself, so that variable has to be defined above.
const dialogs::FormSpec commanded = dialogs::form_spec(form_block, form_fields, keyboard::scan::f3, &form_command);

struct CommandCase {
    const char* what;
    std::vector<uint16_t> script;  // F10 follows
    // One entry for each press of F3, in order; the test compares it with the global of the same
    // name.
    std::vector<std::string> seen;
    std::string name;
    std::string command;
};

// The key reaches the form however the field was edited before, sees the
// fields as edited so far, and the edit goes on where it was: the keys
// typed after it land at the cursor, in the mode it had.
TEST_F(Form, TheFormsKeyComesThroughFromEveryStateOfAnEdit)
{
    // Two characters more than a row of 54, so the cursor stands on the second row when F3 comes.
    // The text goes in before XFER, and with the d typed after F3 the field holds 56 c's, then
    // dXFER.
    const std::string typed_56(56, 'c');
    // clang-format off
    const CommandCase cases[] = {
        {"at once", {f3}, {"ABC|N|XFER"}, "ABC", "XFER"},
        {"after typing", typed("x") + f3 + typed("y"), {"xABC|N|XFER"}, "xyABC", "XFER"},
        {"after Right inside the text", std::vector<uint16_t>{right, right, f3} + typed("y"), {"ABC|N|XFER"},
         "AByC", "XFER"},
        {"after Right and Left", std::vector<uint16_t>{right, right, left, f3} + typed("y"), {"ABC|N|XFER"},
         "AyBC", "XFER"},
        {"at the text's end", std::vector<uint16_t>{right, right, right, f3} + typed("!"), {"ABC|N|XFER"},
         "ABC!", "XFER"},
        {"after Del", std::vector<uint16_t>{del, f3} + typed("y"), {"BC|N|XFER"}, "yBC", "XFER"},
        {"after Backspace", std::vector<uint16_t>{right, backspace, f3} + typed("y"), {"BC|N|XFER"}, "yBC",
         "XFER"},
        {"after F1", std::vector<uint16_t>{f1, f3} + typed("q"), {"|N|XFER"}, "q", "XFER"},
        {"after F1 and F2", {f1, f2, f3}, {"ABC|N|XFER"}, "ABC", "XFER"},
        {"in overwrite mode", std::vector<uint16_t>{ins, right, f3} + typed("Z"), {"ABC|N|XFER"}, "AZC", "XFER"},
        {"after an earlier one", typed("x") + f3 + typed("y") + f3 + typed("z"), {"xABC|N|XFER", "xyABC|N|XFER"},
         "xyzABC", "XFER"},
        {"beside Home, End and Alt keys", std::vector<uint16_t>{right, home, end, alt_x, f3} + typed("y"),
         {"ABC|N|XFER"}, "AyBC", "XFER"},
        {"in a yes/no field after its answer", std::vector<uint16_t>{down} + typed("y") + f3, {"ABC|Y|XFER"}, "ABC",
         "XFER"},
        {"on the second row of a wrapping field", std::vector<uint16_t>{down, down} + typed(typed_56) + f3 + typed("d"),
         {"ABC|N|" + typed_56 + "XFER"}, "ABC", typed_56 + "dXFER"},
        {"after leaving a field and coming back", typed("x") + down + up + right + f3 + typed("y"), {"xABC|N|XFER"},
         "xyABC", "XFER"},
        // F2 after it still brings back the text the edit began with.
        {"then F2", typed("x") + f3 + typed("y") + f2, {"xABC|N|XFER"}, "ABC", "XFER"},
        {"then F2 after F1", std::vector<uint16_t>{f1, f3, f2} + typed("q"), {"|N|XFER"}, "qABC", "XFER"},
        {"then F2 on a wrapping field", std::vector<uint16_t>{down, down} + typed(typed_56) + f3 + f2 + f3,
         {"ABC|N|" + typed_56 + "XFER", "ABC|N|XFER"}, "ABC", "XFER"},
    };
    // clang-format on
    for (const CommandCase& c : cases) {
        fresh();
        // SetUp does not empty this list, so entries from an earlier case would stay in it.
        seen.clear();
        const std::string before = screen_bytes();
        // F10 also ends a form whose field is still being edited, and keeps the edit.
        sim::push_keys(c.script + f10);
        dialogs::run_form(commanded, 0);
        EXPECT_EQ(seen, c.seen) << c.what;
        EXPECT_EQ(std::string(name_data), c.name) << c.what;
        EXPECT_EQ(std::string(command_data), c.command) << c.what;
        EXPECT_FALSE(keyboard::peek_key().waiting) << c.what;
        EXPECT_EQ(screen_bytes(), before) << c.what;
    }
}

// The shape the user sees while each key waits: the form's insert cursor
// on every field, the editor's mode's cursor inside an edit, also after
// the form's key has shown something of its own.
TEST_F(Form, FieldsShowTheInsertCursorAndAnEditItsModesAfterTheFormsKey)
{
    constexpr uint16_t insert = 0x0307;
    constexpr uint16_t overwrite = 0x0607;
    seen.clear();
    // One shape for each of the seven keys, taken while that key is awaited. The first Ins turns
    // the edit to overwrite, the second back to insert, and Down leaves it for the yes/no field.
    // The fifth and seventh shapes follow an F3 that left the normal cursor, so they show that the
    // editor and the form each set the insert cursor again.
    const std::vector<uint16_t> shapes =
        shapes_while_typing({ins, f3, ins, f3, down, f3, f10}, [] { dialogs::run_form(commanded, 0); });
    EXPECT_EQ(shapes, (std::vector<uint16_t>{insert, overwrite, overwrite, insert, insert, insert, insert}));
    // Each of the three F3 presses reached the command, two inside the edit and one on the yes/no
    // field.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(requested_cursor_shape(), overwrite) << "the normal shape once the form has ended";
}

}  // namespace
