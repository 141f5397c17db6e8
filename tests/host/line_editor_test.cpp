// The line editor as a form field's editor and as a prompt: what it stores,
// what it shows, and which key it leaves waiting.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "dialogs/line_editor.h"
#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "screen/window.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"

namespace {

using namespace keys;
using screen::window_state;
using testing_support::ScreenPc;

// Runs the field editor, the prompt and the in-place string editor on scripted keys, then checks
// the text, the screen cells, the cursor and the key queue. Field edits work in one shared buffer,
// which edit_field fills again before it queues the script. A field edit leaves its ending key in
// the queue, so a test must read that key before the next edit, which would otherwise meet it
// first. Prompts take their ending key and need no such step.
char field_data[112];

class LineEditor : public ScreenPc {
protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        // The window covers all 25 rows and 80 columns. If it cannot open, the fatal assertion
        // keeps the test body from running.
        ASSERT_TRUE(screen::open_window({0, 0, 24, 79}, 0x1E, 0x1E));
    }
    // A field of `width` at (5, 10) holding `start`, edited with `script`;
    // whether Right left it.
    static bool edit_field(const std::string& start, uint8_t width, const std::vector<uint16_t>& script)
    {
        memset(field_data, 'z', sizeof field_data);
        strncpy(field_data, start.c_str(), sizeof field_data - 1);
        // The start's size is used as an index unchecked, so a starting text may have at most 111
        // characters.
        field_data[start.size()] = 0;
        const dialogs::FieldSpec field{0, 0, width, 0, {}, nullptr, nullptr, field_data};
        // The script must include a key that ends the edit, since the editor keeps reading until
        // it gets one.
        sim::push_keys(script);
        return dialogs::edit_text_field(5, 10, field);
    }
    static uint16_t pending()
    {
        // Peeking leaves the key queued, so the caller still has to read it. An empty queue gives
        // 0, which no code in the scripts uses.
        const keyboard::PeekedKey waiting = keyboard::peek_key();
        return waiting.waiting ? waiting.key.value : 0;
    }
};

struct FieldCase {
    const char* what;
    std::string start;
    // The most characters the field takes, and also the number of cells it is drawn in unless the
    // window's band is narrower.
    uint8_t width;
    std::vector<uint16_t> script;
    std::string stored;
    uint16_t left_waiting;
};

TEST_F(LineEditor, FieldModeStoresTheTextAndLeavesTheEndingKey)
{
    // Edits start in insert mode with the cursor on the first character. For overwrite at the
    // maximum, nine Rights reach the 9, "a" replaces it and moves the cursor past the tenth
    // character, and "b" finds no room, giving 012345678a. For Backspace in overwrite, two Rights
    // reach the C and the B before it turns blank, so CDE does not shift.
    const FieldCase cases[] = {
        {"insert at the maximum is refused, also inside the text", "0123456789", 10,
         std::vector<uint16_t>{right} + typed("x") + up, "0123456789", up},
        {"overwrite inside the text replaces", "0123456789", 10, std::vector<uint16_t>{ins} + typed("xy") + up,
         "xy23456789", up},
        {"overwrite at the maximum is refused at the end", "0123456789", 10,
         std::vector<uint16_t>{ins} + repeat(right, 9) + typed("ab") + up, "012345678a", up},
        {"Backspace in overwrite inside the text leaves a blank", "ABCDE", 10,
         std::vector<uint16_t>{ins, right, right, backspace, up}, "A CDE", up},
        {"Backspace in overwrite at the end removes the last character", "ABCDE", 10,
         std::vector<uint16_t>{ins} + repeat(right, 5) + backspace + up, "ABCD", up},
        {"typing in front of the text inserts", "ABC", 10, typed("X") + up, "XABC", up},
        {"Right after the last character ends the edit", "AB", 10, std::vector<uint16_t>{right, right, right}, "AB",
         right},
        {"Left at the first position ends the edit", "AB", 10, std::vector<uint16_t>{left}, "AB", left},
        {"Left inside the text moves", "AB", 10, std::vector<uint16_t>{right, left} + typed("x") + down, "xAB", down},
        {"F2 gives back exactly the starting text", "AB", 10,
         std::vector<uint16_t>{right, right} + typed("xyz") + f2 + down, "AB", down},
        {"F1 erases", "ABC", 10, std::vector<uint16_t>{f1} + typed("q") + up, "q", up},
        {"Del deletes at the cursor", "ABC", 10, std::vector<uint16_t>{del, up}, "BC", up},
        {"Del at the end is refused", "AB", 10, std::vector<uint16_t>{right, right, del, up}, "AB", up},
        {"Tab is stored as a character", "", 10, std::vector<uint16_t>{tab, up}, "\t", up},
        {"Ctrl-H is Backspace", "AB", 10, std::vector<uint16_t>{right, right, ctrl_h, up}, "A", up},
        {"Ctrl-M ends like Enter", "AB", 10, typed("c") + ctrl_m, "cAB", ctrl_m},
        {"Esc ends with the text stored", "AB", 10, typed("x") + esc, "xAB", esc},
        {"Alt-keypad 27 is a character, not Esc", "", 10, std::vector<uint16_t>{alt_keypad_27, f10}, "\x1B", f10},
        {"Ctrl-Left, Ctrl-Right and F10 end the edit", "A", 10, std::vector<uint16_t>{ctrl_right}, "A", ctrl_right},
        {"other extended keys are taken and ignored", "A", 10, std::vector<uint16_t>{home, end, pgup, f5, up}, "A", up},
        {"a byte FFh is text", "", 10, typed("\xFF") + up, "\xFF", up},
        {"a starting text longer than the field is cut to its width", "ABCDEFGHIJKLMNOP", 10, std::vector<uint16_t>{up},
         "ABCDEFGHIJ", up},
    };
    for (const FieldCase& c : cases) {
        edit_field(c.start, c.width, c.script);
        EXPECT_EQ(std::string(field_data), c.stored) << c.what;
        EXPECT_EQ(pending(), c.left_waiting) << c.what;
        EXPECT_EQ(window_state.cursor_row, 5) << c.what;  // back on the field's first cell
        EXPECT_EQ(window_state.cursor_col, 10) << c.what;
        EXPECT_EQ(requested_cursor_shape(), 0x0607) << c.what;
        // Takes the ending key, so that the next case starts with its own script.
        keyboard::read_key();
    }
}

TEST_F(LineEditor, RightSetsTheFlagOnlyAfterTheLastCharacter)
{
    // Two Rights pass A and B; only the third, with the cursor already behind the text, leaves the
    // field.
    EXPECT_EQ(edit_field("AB", 10, {right, right, right}), true);
    keyboard::read_key();
    EXPECT_EQ(edit_field("AB", 10, {up}), false);  // not the last edit's answer
    keyboard::read_key();
    // A Right that merely moves inside the text must not count when another key ends the edit.
    EXPECT_EQ(edit_field("AB", 10, {right, up}), false);
}

TEST_F(LineEditor, ScreenShowsTheEditedTextWithoutLeftovers)
{
    // The text grows to ABxyz before F2 restores AB, so three cells must be blanked again. Eleven
    // cells are read, one more than the field has, to show writing past its end too.
    edit_field("AB", 10, std::vector<uint16_t>{right, right} + typed("xyz") + f2 + up);
    EXPECT_EQ(text(5, 10, 11), "AB         ");
    keyboard::read_key();
    edit_field("ABCDE", 10, std::vector<uint16_t>{del, del, up});
    EXPECT_EQ(text(5, 10, 6), "CDE   ");
    keyboard::read_key();
    edit_field("", 10, typed("\xFF\xC2\x0A\x09") + up);  // data never acts as escapes or controls
    EXPECT_EQ(text(5, 10, 5), "\xFF\xC2\x0A\x09 ");
    EXPECT_EQ(attribute(5, 11), 0x1E);
    keyboard::read_key();
    edit_field("ABCDEFGHIJKLMNOP", 10, {up});
    EXPECT_EQ(text(5, 10, 11), "ABCDEFGHIJ ");
}

TEST_F(LineEditor, InsertAndOverwriteShowTheirCursors)
{
    // The shape the user sees while each key waits: insert (the lower half)
    // from the start, overwrite after Ins, insert again after the next; the
    // normal shape once the edit has ended.
    constexpr uint16_t insert = 0x0307;
    constexpr uint16_t overwrite = 0x0607;
    const dialogs::FieldSpec field{0, 0, 10, 0, {}, nullptr, nullptr, field_data};
    field_data[0] = 0;
    // One shape is recorded for each of the six keys. The shape belongs to the wait before a key,
    // so the first Ins is still awaited with the insert cursor and the change shows from "b" on.
    const std::vector<uint16_t> shapes = shapes_while_typing(typed("a") + ins + typed("b") + ins + typed("c") + up,
                                                             [&] { dialogs::edit_text_field(5, 10, field); });
    EXPECT_EQ(shapes, (std::vector<uint16_t>{insert, insert, overwrite, overwrite, insert, insert}));
    // Overwriting at the end of the text has nothing to replace, so "b" is appended.
    EXPECT_EQ(std::string(field_data), "abc");
    EXPECT_EQ(requested_cursor_shape(), overwrite);

    EXPECT_EQ(dialogs::insert_cursor_shape(), insert);
    // The insert shape follows the normal one: its last line stays and its first line moves up,
    // from 6 to 3 for 0x0607 and from 0Ch to 6 for 0x0C0D.
    screen::normal_cursor_shape = 0x0C0D;
    EXPECT_EQ(dialogs::insert_cursor_shape(), 0x060D);
}

TEST_F(LineEditor, F1BlanksBothRowsOfAWrappingField)
{
    window_state.left = 10;  // the band of a field with wrap width 10, as the form sets it
    window_state.right = 19;
    edit_field("ABCDEFGHIJKLMNO", 20, {up});
    EXPECT_EQ(text(5, 10, 10), "ABCDEFGHIJ");
    EXPECT_EQ(text(6, 10, 10), "KLMNO     ");
    keyboard::read_key();
    // The text is drawn over two rows first, ten characters and then five. Clearing only the
    // cursor's row would leave KLMNO on row 6.
    edit_field("ABCDEFGHIJKLMNO", 20, {f1, up});
    EXPECT_EQ(text(5, 10, 10), std::string(10, ' '));
    EXPECT_EQ(text(6, 10, 10), std::string(10, ' '));
    EXPECT_EQ(text(7, 10, 10), std::string(10, ' '));
    EXPECT_EQ(std::string(field_data), "");
}

struct PromptCase {
    const char* what;
    std::string start;
    uint8_t maximum;
    std::vector<uint16_t> script;
    std::string result;
};

TEST_F(LineEditor, PromptEndsOnEnterOrEscAndTakesTheKey)
{
    const PromptCase cases[] = {
        {"Enter", "C:\\", 128, typed("x") + enter, "C:\\x"},
        {"Esc returns the text as Enter does", "C:\\", 128, typed("x") + esc, "C:\\x"},
        {"Left at the first position does nothing", "", 128, std::vector<uint16_t>{left} + typed("a") + enter, "a"},
        {"Up, Down and F10 are ignored", "", 128, std::vector<uint16_t>{up, down, f10} + typed("a") + enter, "a"},
        {"Right after the end is ignored", "A", 128, std::vector<uint16_t>{right} + typed("b") + enter, "Ab"},
        {"typing stops at the maximum", "", 3, typed("abcd") + enter, "abc"},
        {"the cursor starts after the starting text", "AB", 128, std::vector<uint16_t>{backspace, enter}, "A"},
    };
    for (const PromptCase& c : cases) {
        // The prompt takes no position and starts at the window's cursor, which the previous case
        // has moved, so it is set again each time.
        window_state.cursor_row = 2;
        window_state.cursor_col = 20;
        sim::push_keys(c.script);
        const dialogs::CountedLine& line = dialogs::prompt_line(c.maximum, c.start.c_str());
        EXPECT_EQ(line.maximum, c.maximum) << c.what;
        // The count leaves out the carriage return stored after the text: "abcd" with a maximum of
        // 3 gives count 3 and the bytes abc, 0Dh.
        EXPECT_EQ(line.count, c.result.size()) << c.what;
        EXPECT_EQ(std::string(line.text), c.result + "\r") << c.what;
        EXPECT_EQ(pending(), 0) << c.what;
    }
}

TEST_F(LineEditor, EditStringChangesTheTextInPlace)
{
    char pattern[82] = "C:\\UP\\Q*.*";
    window_state.cursor_row = 1;
    window_state.cursor_col = 38;
    sim::push_keys(std::vector<uint16_t>{del, del, del, del, del, del} + typed("D:") + enter);
    dialogs::edit_string(pattern, 80);
    EXPECT_STREQ(pattern, "D:Q*.*");
    // The text shrinks from ten characters to six, so the last two cells read here must have been
    // blanked.
    EXPECT_EQ(text(1, 38, 8), "D:Q*.*  ");
}

}  // namespace
