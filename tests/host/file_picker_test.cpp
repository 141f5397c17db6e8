// The file picker of the upload check on the simulated PC: the names a
// pattern stands for, the pages and the bar, its keys, its memory and DOS
// failures, and that every way out gives back the screen and memory.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tests/host/file_check_support.h"
#include "tests/host/keys.h"
#include "transfer/file_picker.h"

namespace {

using namespace file_check_support;
using namespace keys;

class FilePicker : public FileCheckPc {};

// ---- The list, its pages and its keys -----------------------------------------------

struct PickCase {
    const char* name;
    const char* pattern;  // as the notice shows it
    const char* names;    // as the list shows them
    std::vector<uint16_t> keys;
    std::string outcome;
};

TEST_F(FilePicker, PickerListsWhatTheNameStandsForAndGivesBackThePickedFile)
{
    const PickCase cases[] = {
        {"*.ZIP", "*.ZIP", "A.ZIP AB.ZIP AC.ZIP", {down, down, down, enter}, accepted + "AB.ZIP"},
        {"   *.zip", "*.zip", "A.ZIP AB.ZIP AC.ZIP", {up, enter}, accepted + "AC.ZIP"},
        // A directory: the second stage searches inside it.
        {"C:\\UP\\SUB", "C:\\UP\\SUB\\*.*", "S1.TXT S2.TXT", {up, enter}, accepted + "C:\\UP\\SUB\\S2.TXT"},
        // Neither a file nor a directory: the third takes it as the start of names.
        {"C:\\UP\\A", "C:\\UP\\A*.*", "A.ZIP AB.ZIP AC.ZIP", {up, enter}, accepted + "C:\\UP\\AC.ZIP"},
        {"", "*.*", "A.ZIP AB.ZIP AC.ZIP", {down, down, enter}, accepted + "A.ZIP"},
        {"A:", "A:*.*", "X.DAT", {down, down, enter}, accepted + "A:X.DAT"},
        {"C:\\UP\\", "C:\\UP\\*.*", "A.ZIP AB.ZIP AC.ZIP", {up, up, enter}, accepted + "C:\\UP\\AB.ZIP"},
        {"sub\\", "sub\\*.*", "S1.TXT S2.TXT", {down, down, enter}, accepted + "sub\\S1.TXT"},
        // Keys the picker has no use for leave the bar where it is.
        {"*.ZIP", "*.ZIP", "A.ZIP AB.ZIP AC.ZIP", typed("xq5") + left + right + f1 + pgdn + down + down + enter,
         accepted + "A.ZIP"},
    };
    for (const PickCase& c : cases) {
        fresh();
        mount('A');
        write_file("A:\\X.DAT", "x");
        EXPECT_EQ(upload(c.name, std::vector<uint16_t>{sim::snapshot_marker} + c.keys), c.outcome) << c.name;
        const Snapshot shown = taken(1);
        const uint8_t length = static_cast<uint8_t>(strlen(c.pattern));
        EXPECT_EQ(shown_pattern(shown, static_cast<uint8_t>(length + 1)), std::string(c.pattern) + " ") << c.name;
        EXPECT_EQ(listed(shown), c.names) << c.name;
        expect_left_as_found(c.name);
    }
}

// A host folder of names DOS cannot hold: the picker shows their aliases,
// each drawn as plain text, and the alias picked or typed is the file.
TEST_F(FilePicker, HostNamesDosCannotHoldArePickedAndTypedByTheirAliases)
{
    make_directory("C:\\ODD");
    for (const char* name : {"my file.txt", "\xC3\xA9t\xC3\xA9.txt", "longfilename.txt", "PLAIN.TXT"}) {
        std::ofstream(host("C:\\ODD") / name) << name;
    }
    EXPECT_EQ(upload("C:\\ODD\\*.*", {sim::snapshot_marker, up, up, enter}), accepted + "C:\\ODD\\MYFILE~1.TXT");
    const Snapshot shown = taken(1);
    EXPECT_EQ(listed(shown), "ETE~1.TXT LONGFI~1.TXT MYFILE~1.TXT PLAIN.TXT");
    for (uint8_t row = 4; row <= 7; ++row) {
        const std::string cells = shown.text(row, 66, 12);
        const std::string name = cells.substr(0, cells.find(' '));
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789~."), std::string::npos) << row;
        EXPECT_EQ(cells.find_first_not_of(' ', name.size()), std::string::npos) << "no blank inside: " << cells;
    }
    expect_left_as_found("the picker");

    const struct {
        const char* typed;
        std::vector<uint16_t> keys;
        std::string outcome;
    } prompts[] = {
        {"C:\\ODD\\MYFILE~1.TXT", {}, accepted + "C:\\ODD\\MYFILE~1.TXT"},
        {"c:\\odd\\ete~1.txt", {}, accepted + "c:\\odd\\ete~1.txt"},
        // The host's spellings, the blank and the accents, match nothing.
        {"C:\\ODD\\my file.txt", {'n'}, aborted},
        {"C:\\ODD\\\x82t\x82.txt", {'n'}, aborted},
    };
    for (const auto& p : prompts) {
        EXPECT_EQ(upload(p.typed, p.keys), p.outcome) << p.typed;
        expect_left_as_found(p.typed);
    }
}

TEST_F(FilePicker, PickerShowsHelpPatternAndListWithTheBarOnLastPage)
{
    EXPECT_EQ(upload("*.ZIP", {sim::snapshot_marker, down, sim::snapshot_marker, esc}), aborted);
    const Snapshot shown = taken(1);

    // The help, top middle.
    EXPECT_EQ(shown.character(0, 23), 0xDA);
    EXPECT_EQ(shown.attribute(0, 23), rule_colour);
    EXPECT_EQ(shown.text(1, 24, 39), " Move cursor to your choice and press  ");
    EXPECT_EQ(shown.text(2, 24, 33), " \x11\xC4\xD9.  Press Esc or F10 to abort.");
    EXPECT_EQ(shown.text(3, 24, 38), " Press C to change the search pattern.");
    for (const uint8_t col : {25, 26, 27, 37, 38, 39, 44, 45, 46}) {
        EXPECT_EQ(shown.attribute(2, col), key_colour) << int(col);
    }
    EXPECT_EQ(shown.attribute(2, 28), text_colour);
    EXPECT_EQ(shown.attribute(3, 31), key_colour);
    EXPECT_EQ(shown.attribute(3, 32), text_colour);

    // The notice, bottom left.
    EXPECT_EQ(shown.character(19, 4), 0xDA);
    EXPECT_EQ(shown.character(23, 63), 0xBE);
    EXPECT_EQ(shown.text(20, 5, 58), " This filename search used the following search pattern:  ");
    EXPECT_EQ(shown.text(21, 5, 7), " *.ZIP ");

    // The list, down the right edge.
    EXPECT_EQ(shown.character(0, 64), 0xDA);
    EXPECT_EQ(shown.character(23, 79), 0xBE);
    EXPECT_EQ(shown.attribute(0, 64), rule_colour);
    EXPECT_EQ(shown.text(1, 65, 14), " Last Page    ");
    EXPECT_EQ(shown.text(2, 65, 14), " Next Page    ");
    EXPECT_EQ(shown.text(3, 65, 14), std::string(14, '\xC4'));
    EXPECT_EQ(shown.attribute(3, 65), rule_colour);
    EXPECT_EQ(shown.attribute(3, 78), rule_colour);
    EXPECT_EQ(shown.text(4, 65, 14), " A.ZIP        ");
    EXPECT_EQ(shown.text(6, 65, 14), " AC.ZIP       ");
    EXPECT_EQ(shown.text(7, 65, 14), std::string(14, ' '));

    // The bar: 12 cells from column 66, first on " Last Page", then one down.
    const Snapshot moved = taken(2);
    for (uint8_t col = 65; col <= 78; ++col) {
        const bool bar = col >= 66 && col < 78;
        EXPECT_EQ(shown.attribute(1, col), bar ? bar_colour : text_colour) << int(col);
        EXPECT_EQ(shown.attribute(2, col), text_colour) << int(col);
        EXPECT_EQ(moved.attribute(1, col), text_colour) << int(col);
        EXPECT_EQ(moved.attribute(2, col), bar ? bar_colour : text_colour) << int(col);
    }
    expect_left_as_found("Esc");
}

// The notice's two rows hold 112 characters; the renderer never scrolls, so
// a longer pattern (the file prompt takes 128) keeps its end behind "...".
TEST_F(FilePicker, PatternIsShownLiterallyAndWrapsInsideTheNotice)
{
    // "\xFF\xC1\.." names C:\UP again; drawn as text, FF C1 would recolour.
    const std::string wrapping = "C:\\UP\\\xFF\xC1\\..\\" + repeated(".\\", 28) + "*.ZIP";
    const std::string too_long = "C:\\UP\\" + repeated(".\\", 56) + "*.ZIP";
    const struct {
        std::string name;
        std::string first_row;
        std::string second_row;
    } cases[] = {
        {wrapping, wrapping.substr(0, 56), wrapping.substr(56) + std::string(39, ' ')},
        {too_long, "..." + too_long.substr(14, 53), too_long.substr(67)},
    };
    ASSERT_EQ(wrapping.size(), 73u);
    ASSERT_EQ(too_long.size(), 123u);  // the longest name with room for "\*.*"
    for (const auto& c : cases) {
        fresh();
        EXPECT_EQ(upload(c.name, {sim::snapshot_marker, esc}), aborted);
        const Snapshot shown = taken(1);
        EXPECT_EQ(shown.text(21, 6, 56), c.first_row);
        EXPECT_EQ(shown.text(22, 6, 56), c.second_row);
        for (uint8_t col = 6; col <= 61; ++col) {
            EXPECT_EQ(shown.attribute(21, col), text_colour) << int(col);
        }
        EXPECT_EQ(shown.text(21, 62, 1), " ");  // the column before the frame stays blank
        EXPECT_EQ(listed(shown), "A.ZIP AB.ZIP AC.ZIP");
    }
}

TEST_F(FilePicker, PagesHoldNineteenNamesAndStopAtEitherEnd)
{
    write_many_files();
    const uint16_t m = sim::snapshot_marker;
    const std::vector<uint16_t> next = {down, enter};
    EXPECT_EQ(upload("C:\\MANY\\", std::vector<uint16_t>{m} + next + m + next + m + next + m + enter + m + enter + m +
                                       enter + m + esc),
              aborted);
    const struct {
        const char* what;
        std::string names;
    } pages[] = {
        {"the first page", many_names(1, 19)},
        {"Next Page", many_names(20, 38)},
        {"Next Page to the last", many_names(39, 45)},
        {"Next Page on the last keeps it", many_names(39, 45)},
        {"Last Page goes back 19", many_names(20, 38)},
        {"Last Page to the first", many_names(1, 19)},
        {"Last Page on the first keeps it", many_names(1, 19)},
    };
    for (int n = 0; n < 7; ++n) {
        const Snapshot shown = taken(n + 1);
        EXPECT_EQ(listed(shown), pages[n].names) << pages[n].what;
        EXPECT_EQ(shown.text(1, 65, 10), " Last Page") << pages[n].what;
        EXPECT_EQ(shown.attribute(1, 66), bar_colour) << pages[n].what;  // drawn afresh, bar on top
        EXPECT_EQ(shown.attribute(2, 66), text_colour) << pages[n].what;
    }
    expect_left_as_found("Esc after paging");
}

TEST_F(FilePicker, BarWrapsRoundThePageAndPicksFromTheShownPage)
{
    const std::vector<uint16_t> next = {down, enter};
    const struct {
        const char* what;
        std::vector<uint16_t> keys;
        const char* name;
    } cases[] = {
        {"first name of the second page", next + down + down + enter, "F20.DAT"},
        {"Up from Last Page on a 7-name page: the 7th", next + next + up + enter, "F45.DAT"},
        {"Down from the 7th: back on Last Page", next + next + up + down + enter + up + enter, "F38.DAT"},
        {"Up from Last Page on a full page: the 19th", {up, enter}, "F19.DAT"},
        {"Down past the 19th: back on Last Page", repeat(down, 21) + enter + up + enter, "F19.DAT"},
        {"Last Page on the first page keeps it", {enter, down, down, enter}, "F01.DAT"},
    };
    for (const auto& c : cases) {
        fresh();
        write_many_files();
        EXPECT_EQ(upload("C:\\MANY\\", c.keys), accepted + "C:\\MANY\\" + c.name) << c.what;
        expect_left_as_found(c.what);
    }
}

TEST_F(FilePicker, EscAndF10LeaveThePickerWithNothingLeftBehind)
{
    const struct {
        const char* what;
        uint16_t key;
    } cases[] = {
        {"Esc", esc},
        {"character 27 with scan code 0", alt_keypad_27},
        {"F10", f10},
    };
    for (const auto& c : cases) {
        fresh();
        write_many_files();
        EXPECT_EQ(upload("C:\\MANY\\", {down, enter, down, c.key}), aborted) << c.what;
        expect_left_as_found(c.what);
    }
}

// ---- Memory and DOS failures --------------------------------------------------------

// The DOS error box over whatever was beneath it.
bool shows_memory_box(const Snapshot& shown)
{
    return shown.text(11, 17, 19) == "Insufficient memory";
}

// The screen's columns from `col` on, as fill_screen_pattern left them.
bool pattern_from_column(const Snapshot& shown, uint8_t col)
{
    for (uint8_t row = 0; row < 25; ++row) {
        for (uint8_t c = col; c < 80; ++c) {
            const int i = row * 80 + c;
            if (shown.character(row, c) != 'A' + i % 26 || shown.attribute(row, c) != i % 251 + 1) {
                return false;
            }
        }
    }
    return true;
}

// Paragraphs of the picker's windows: help 28, notice 40, list 50; the
// error box takes 28. What they leave holds one name a paragraph.
constexpr uint16_t picker_windows = 28 + 40 + 50;

TEST_F(FilePicker, TheWindowsOpenFirstAndTheListHoldsTheNamesTheyLeaveRoomFor)
{
    const struct {
        const char* what;
        uint16_t free;  // paragraphs above the program
        std::vector<uint16_t> keys;
        std::string outcome;
        bool box;
        // clang-format off
    } cases[] = {
        {"room for one name", picker_windows + 1, {sim::snapshot_marker, down, down, enter},
         accepted + "C:\\MANY\\F01.DAT", false},
        // 32 names: the second page ends at F32, and Up from Last Page takes it.
        {"room for 32 names", picker_windows + 32, {down, enter, sim::snapshot_marker, up, enter},
         accepted + "C:\\MANY\\F32.DAT", false},
        {"the windows and no name", picker_windows, {}, aborted, false},
        {"the list window one paragraph short", picker_windows - 1, {sim::snapshot_marker, enter}, aborted, true},
        {"the list window short, no room for the box", 28 + 40 + 27, {}, aborted, false},
        {"the notice one paragraph short", 28 + 39, {sim::snapshot_marker, enter}, aborted, true},
        {"the help one paragraph short (the box too)", 27, {}, aborted, false},
        {"no memory at all", 0, {}, aborted, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        fresh();
        write_many_files();
        sim::set_memory_top(static_cast<uint16_t>(arena_start() + c.free));
        EXPECT_EQ(upload("C:\\MANY\\", c.keys), c.outcome) << c.what;
        if (c.outcome != aborted) {
            const Snapshot shown = taken(1);
            EXPECT_EQ(listed(shown), c.free == picker_windows + 1 ? "F01.DAT" : many_names(20, 32)) << c.what;
        } else if (c.box) {
            // The box over the help and notice that did open; the list's
            // columns as they were, no name drawn there.
            const Snapshot shown = taken(1);
            EXPECT_TRUE(shows_memory_box(shown)) << c.what;
            EXPECT_TRUE(pattern_from_column(shown, 66)) << c.what;
        } else {
            EXPECT_EQ(sim::keyboard_calls(0x00), 0u) << c.what;
        }
        expect_left_as_found(c.what);
    }
}

TEST_F(FilePicker, EveryMemoryRequestRefusedAbortsShowingNothing)
{
    sim::refuse_memory_requests(8);
    EXPECT_EQ(upload("*.ZIP", {}), aborted);
    EXPECT_EQ(sim::call_count(0x48), 2u);  // the help's request and the box's
    EXPECT_EQ(sim::keyboard_calls(0x00), 0u);
    expect_left_as_found("refused");
}

// A question or prompt of the checks whose window is refused: the box,
// once, and the check aborts without reading an answer.
TEST_F(FilePicker, AQuestionOrPromptThatCannotOpenAbortsTheCheck)
{
    const struct {
        const char* what;
        bool download;
        const char* name;
        std::vector<uint16_t> keys;
        unsigned requests_before;  // granted before the refused one
    } cases[] = {
        {"the overwrite warning", true, "C:\\UP\\A.ZIP", {sim::snapshot_marker, enter}, 0},
        {"the no-files question", false, "C:\\UP\\Q", {sim::snapshot_marker, enter}, 0},
        // The picker's three windows and its list, then the prompt after C.
        {"the pattern prompt", false, "*.ZIP", typed("c") + sim::snapshot_marker + enter, 4},
    };
    for (const auto& c : cases) {
        fresh();
        sim::fail_call(0x48, 8, c.requests_before);
        EXPECT_EQ(c.download ? download(c.name, c.keys) : upload(c.name, c.keys), aborted) << c.what;
        EXPECT_TRUE(shows_memory_box(taken(1))) << c.what;
        expect_left_as_found(c.what);
    }
}

TEST_F(FilePicker, DosFailuresDuringTheSearch)
{
    const struct {
        const char* what;
        const char* name;
        std::function<void()> arrange;
        std::vector<uint16_t> keys;
        std::string outcome;
        unsigned find_firsts;
        // clang-format off
    } cases[] = {
        {"open ordered to stop", "A.ZIP", [] { sim::fail_opens_of("A.ZIP", 0xC8); }, {}, aborted, 0},
        {"open failing otherwise: searched as a pattern", "A.ZIP", [] { sim::fail_opens_of("A.ZIP", 0x05); },
         {up, enter}, accepted + "A.ZIP", 1},
        // The stop skips the second and third stages.
        {"find-first ordered to stop: the question", "C:\\UP\\Q", [] { sim::fail_call(0x4E, 0xC8); }, {'n'},
         aborted, 1},
        {"find-next ordered to stop", "*.ZIP", [] { sim::fail_call(0x4F, 0xC8); }, {}, aborted, 1},
        {"find-next failing otherwise ends the list", "*.ZIP", [] { sim::fail_call(0x4F, 0x05); }, {up, enter},
         accepted + "A.ZIP", 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        fresh();
        c.arrange();
        EXPECT_EQ(upload(c.name, c.keys), c.outcome) << c.what;
        EXPECT_EQ(sim::call_count(0x4E), c.find_firsts) << c.what;
        expect_left_as_found(c.what);
    }
}

// ---- Names too long for search_name -------------------------------------------------

TEST_F(FilePicker, DirectoryTooLongForTheSecondStageMatchesNothing)
{
    // 121 characters and "*.*" fit; a further "\*.*" would need 129 bytes.
    make_directory("C:\\EMPTY");
    const std::string name = "C:\\EMPTY\\" + repeated(".\\", 56);
    ASSERT_EQ(name.size(), 121u);
    EXPECT_EQ(upload(name, {'n'}), aborted);
    EXPECT_EQ(sim::call_count(0x4E), 1u);
    EXPECT_EQ(std::string(transfer::search_name), name + "*.*");
    expect_left_as_found("question answered n");
}

TEST_F(FilePicker, PickedNameThatWouldNotFitIsRefused)
{
    // The pattern's last backslash is at 117: a 9-character name and its NUL
    // end at the 128th byte, a 10-character one would not fit.
    write_file("C:\\LONG\\ABCDE.ZIP", "x");
    write_file("C:\\LONG\\ABCDEF.ZIP", "x");
    const std::string name = "C:\\LONG\\" + repeated(".\\", 55) + "*.ZIP";
    ASSERT_EQ(name.size(), 123u);
    EXPECT_EQ(upload(name, {down, down, down, enter, sim::snapshot_marker, up, enter}),
              accepted + name.substr(0, 118) + "ABCDE.ZIP");
    const Snapshot refused = taken(1);
    EXPECT_EQ(listed(refused), "ABCDE.ZIP ABCDEF.ZIP");  // still up
    EXPECT_EQ(refused.attribute(5, 66), bar_colour);     // the bar where it was
    EXPECT_EQ(refused.attribute(4, 66), text_colour);
    expect_left_as_found("the shorter name");
}

}  // namespace
