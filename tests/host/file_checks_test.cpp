// The file-name checks of transfer mode on the simulated PC: which name an
// upload ends up with, what the picker, its prompts and the overwrite
// warning show, and that every way out gives back the screen and memory.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dialogs/keyboard.h"
#include "platform/sim/sim.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"
#include "transfer/file_checks.h"

namespace {

using namespace keys;
using testing_support::ScreenPc;
using testing_support::Snapshot;
using transfer::Check;

screen::WindowSpec* const check_windows[] = {
    &transfer::picker_help_window,   &transfer::pattern_notice_window,    &transfer::pattern_prompt_window,
    &transfer::no_files_window,      &transfer::overwrite_warning_window,
};

// Attributes of the colour palettes.
constexpr uint8_t text_colour = 0x1E;     // entry 0
constexpr uint8_t bar_colour = 0x19;      // palette_a entry 1
constexpr uint8_t key_colour = 0x4E;      // entry 2
constexpr uint8_t warning_colour = 0x07;  // palette_b entry 6
constexpr uint8_t rule_colour = 0x1B;     // entry 7

const std::string accepted = "accept ";
const std::string aborted = "abort";
const std::string waiting = "still waiting for a key";

std::string repeated(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

// F01.DAT to F45.DAT, as `first` to `last` of them: "F01.DAT F02.DAT".
std::string many_names(int first, int last)
{
    std::string s;
    for (int i = first; i <= last; ++i) {
        char name[16];
        snprintf(name, sizeof name, "F%02d.DAT", i);
        s += (s.empty() ? "" : " ") + std::string(name);
    }
    return s;
}

// The names in the list window's rows 4 to 22, as a user reads them.
std::string listed(const Snapshot& shown)
{
    std::string s;
    for (uint8_t row = 4; row <= 22; ++row) {
        std::string name = shown.text(row, 66, 12);
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) {
            s += (s.empty() ? "" : " ") + name;
        }
    }
    return s;
}

// The pattern as the notice shows it, from its second row's column 6.
std::string shown_pattern(const Snapshot& shown, uint8_t length)
{
    return shown.text(21, 6, length);
}

// C:\UP holds A.ZIP, AB.ZIP, AC.ZIP and the directory SUB; it is current.
class FileChecks : public ScreenPc {
protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        dialogs::host_link = dialogs::HostLink{};
        for (screen::WindowSpec* spec : check_windows) {
            spec->palette = screen::colour_palette_b;
        }
        for (const char* name : {"A.ZIP", "AB.ZIP", "AC.ZIP", "SUB\\S1.TXT", "SUB\\S2.TXT"}) {
            write_file(std::string("C:\\UP\\") + name, name);
        }
        sim::set_current_directory('C', "UP");
        fill_screen_pattern();
        screen_before_ = screen_bytes();
        blocks_before_ = sim::allocated_blocks();
        depth_before_ = screen::window_mark().depth;
    }

    // A fresh PC for the next case of a table.
    void fresh()
    {
        TearDown();
        SetUp();
    }

    void write_many_files() const
    {
        for (int i = 1; i <= 45; ++i) {
            char name[32];
            snprintf(name, sizeof name, "C:\\MANY\\F%02d.DAT", i);
            write_file(name, "x");
        }
    }

    // "accept " and the name to use, "abort", or `waiting` when the check
    // asked for more keys than the script holds.
    std::string upload(const std::string& name, const std::vector<uint16_t>& script) const
    {
        sim::start_key_script(script, dump_prefix());
        try {
            if (transfer::check_upload_name(name.c_str()) == Check::abort) {
                return aborted;
            }
            return accepted + std::string(transfer::search_name, strnlen(transfer::search_name, transfer::search_name_size));
        } catch (const sim::OutOfKeys&) {
            return waiting;
        }
    }

    std::string download(const std::string& name, const std::vector<uint16_t>& script) const
    {
        sim::start_key_script(script, dump_prefix());
        try {
            return transfer::check_download_name(name.c_str()) == Check::accept ? "accept" : aborted;
        } catch (const sim::OutOfKeys&) {
            return waiting;
        }
    }

    // Every way out: the screen, the DOS memory, the window stack and the
    // handles as they were, and no key left unread.
    void expect_left_as_found(const std::string& what) const
    {
        EXPECT_TRUE(screen_bytes() == screen_before_) << what << ": the screen is not as it was";
        EXPECT_EQ(sim::allocated_blocks(), blocks_before_) << what;
        EXPECT_EQ(screen::window_mark().depth, depth_before_) << what;
        EXPECT_EQ(sim::open_handles(), 0) << what;
        EXPECT_FALSE(dialogs::peek_key().waiting) << what;
    }

    Snapshot taken(int n) const
    {
        Snapshot shown = snapshot(n);
        EXPECT_TRUE(shown.taken()) << "snapshot " << n;
        if (!shown.taken()) {
            shown.bytes.assign(4002, '\0');
        }
        return shown;
    }

    // The first segment DOS has not handed out.
    static uint16_t arena_start()
    {
        return static_cast<uint16_t>(sim::psp_segment + sim::program_block_paragraphs());
    }

private:
    std::string screen_before_;
    int blocks_before_ = 0;
    uint8_t depth_before_ = 0;
};

// ---- Upload: a name that opens -------------------------------------------------------

TEST_F(FileChecks, UploadNameOfAnExistingFileIsTakenAtOnce)
{
    const struct {
        const char* name;
        std::string outcome;
    } cases[] = {
        {"A.ZIP", accepted + "A.ZIP"},
        {"   A.ZIP", accepted + "A.ZIP"},
        {"sub\\s1.txt", accepted + "sub\\s1.txt"},
        {"C:\\UP\\SUB\\S2.TXT", accepted + "C:\\UP\\SUB\\S2.TXT"},
    };
    for (const auto& c : cases) {
        fresh();
        EXPECT_EQ(upload(c.name, {}), c.outcome) << c.name;
        EXPECT_EQ(sim::call_count(0x48), 0u) << c.name;  // neither a list nor a window
        EXPECT_EQ(sim::keyboard_calls(0x00), 0u) << c.name;
        expect_left_as_found(c.name);
    }
}

// ---- Upload: the picker ----------------------------------------------------------------

struct PickCase {
    const char* name;
    const char* pattern;  // as the notice shows it
    const char* names;    // as the list shows them
    std::vector<uint16_t> keys;
    std::string outcome;
};

TEST_F(FileChecks, PickerListsWhatTheNameStandsForAndGivesBackThePickedFile)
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

TEST_F(FileChecks, PickerShowsHelpPatternAndListWithTheBarOnLastPage)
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

TEST_F(FileChecks, PatternIsShownLiterallyAndWrapsInsideTheNotice)
{
    // "\xFF\xC1\.." names C:\UP again; drawn as text, FF C1 would recolour.
    const std::string name = "C:\\UP\\\xFF\xC1\\..\\" + repeated(".\\", 28) + "*.ZIP";
    ASSERT_EQ(name.size(), 73u);
    EXPECT_EQ(upload(name, {sim::snapshot_marker, esc}), aborted);
    const Snapshot shown = taken(1);
    EXPECT_EQ(shown.text(21, 6, 56), name.substr(0, 56));
    EXPECT_EQ(shown.text(22, 6, 18), name.substr(56) + " ");
    for (uint8_t col = 6; col <= 61; ++col) {
        EXPECT_EQ(shown.attribute(21, col), text_colour) << int(col);
    }
    EXPECT_EQ(shown.text(21, 62, 1), " ");  // the column before the frame stays blank
    EXPECT_EQ(listed(shown), "A.ZIP AB.ZIP AC.ZIP");
}

TEST_F(FileChecks, PagesHoldNineteenNamesAndStopAtEitherEnd)
{
    write_many_files();
    const uint16_t m = sim::snapshot_marker;
    const std::vector<uint16_t> next = {down, enter};
    EXPECT_EQ(upload("C:\\MANY\\", std::vector<uint16_t>{m} + next + m + next + m + next + m + enter + m + enter +
                                       m + enter + m + esc),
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

TEST_F(FileChecks, BarWrapsRoundThePageAndPicksFromTheShownPage)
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

TEST_F(FileChecks, EscAndF10LeaveThePickerWithNothingLeftBehind)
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

// ---- Upload: new patterns --------------------------------------------------------------

TEST_F(FileChecks, NoFilesQuestionAsksForYOrN)
{
    EXPECT_EQ(upload("C:\\UP\\Q", {sim::snapshot_marker, esc, enter, sim::snapshot_marker, 'n'}), aborted);
    for (const int n : {1, 2}) {  // other keys leave the question up
        const Snapshot shown = taken(n);
        EXPECT_EQ(shown.character(10, 17), 0xDA);
        EXPECT_EQ(shown.character(14, 63), 0xBE);
        EXPECT_EQ(shown.text(11, 18, 45), "There were no files found.  Would you like to");
        EXPECT_EQ(shown.text(12, 18, 45), "try again using a different search pattern?  ");
        EXPECT_EQ(shown.text(13, 18, 21), "Please press Y or N. ");
        EXPECT_EQ(shown.attribute(13, 31), key_colour);
        EXPECT_EQ(shown.attribute(13, 32), text_colour);
        EXPECT_EQ(shown.attribute(13, 36), key_colour);
    }
    expect_left_as_found("N");
}

TEST_F(FileChecks, YesOpensThePromptHoldingTheLastPattern)
{
    EXPECT_EQ(upload("C:\\UP\\Q", std::vector<uint16_t>{'Y', sim::snapshot_marker, f1} + typed("ab.zip") + enter),
              accepted + "ab.zip");
    const Snapshot shown = taken(1);
    EXPECT_EQ(shown.character(0, 0), 0xDA);
    EXPECT_EQ(shown.character(3, 79), 0xBE);
    EXPECT_EQ(shown.text(1, 1, 48), "Enter the new filename to search by: C:\\UP\\Q*.* ");
    EXPECT_EQ(shown.bytes[4000], 38);  // the cursor on the pattern's first character
    EXPECT_EQ(shown.bytes[4001], 1);
    expect_left_as_found("a new pattern that names a file");
}

TEST_F(FileChecks, NewPatternsComeFromTheQuestionAndFromC)
{
    const struct {
        const char* what;
        const char* name;
        std::vector<uint16_t> keys;
        std::string outcome;
    } cases[] = {
        {"y, then the same pattern again", "C:\\UP\\Q", {'y', enter, 'N'}, aborted},
        {"y, then a pattern with files", "C:\\UP\\Q", std::vector<uint16_t>{'y', f1} + typed("*.ZIP") + enter + up + enter,
         accepted + "AC.ZIP"},
        {"c, then a directory", "*.ZIP", typed("c") + f1 + typed("sub") + enter + down + down + enter,
         accepted + "sub\\S1.TXT"},
        {"C, Enter keeps the pattern", "*.ZIP", typed("C") + enter + up + enter, accepted + "AC.ZIP"},
        {"c, a pattern without files, then n", "*.ZIP", typed("c") + f1 + typed("Q*.ZIP") + enter + 'n', aborted},
    };
    for (const auto& c : cases) {
        fresh();
        EXPECT_EQ(upload(c.name, c.keys), c.outcome) << c.what;
        expect_left_as_found(c.what);
    }
}

TEST_F(FileChecks, PromptAfterCHoldsThePatternAndTheNextPickerItsFiles)
{
    EXPECT_EQ(upload("*.ZIP", typed("c") + sim::snapshot_marker + f1 + typed("sub\\") + enter + sim::snapshot_marker +
                                  esc),
              aborted);
    EXPECT_EQ(taken(1).text(1, 1, 43), "Enter the new filename to search by: *.ZIP ");
    const Snapshot again = taken(2);
    EXPECT_EQ(shown_pattern(again, 8), "sub\\*.* ");
    EXPECT_EQ(listed(again), "S1.TXT S2.TXT");
}

TEST_F(FileChecks, ChangingThePatternOverAndOverKeepsNothing)
{
    std::vector<uint16_t> keys;
    for (int i = 0; i < 500; ++i) {
        keys = keys + typed(i % 2 == 0 ? "c" : "C") + enter;
    }
    EXPECT_EQ(upload("*.ZIP", keys + up + enter), accepted + "AC.ZIP");
    expect_left_as_found("500 new patterns");
}

// ---- Upload: memory and DOS failures ------------------------------------------------

TEST_F(FileChecks, WithoutMemoryForTheListTheCheckAbortsShowingNothing)
{
    const struct {
        const char* what;
        std::function<void()> arrange;
        unsigned requests;
    } cases[] = {
        {"no memory left at all", [] { sim::set_memory_top(arena_start()); }, 1},
        {"every request refused", [] { sim::refuse_memory_requests(8); }, 2},
    };
    for (const auto& c : cases) {
        fresh();
        c.arrange();
        EXPECT_EQ(upload("*.ZIP", {}), aborted) << c.what;
        EXPECT_EQ(sim::call_count(0x48), c.requests) << c.what;
        EXPECT_EQ(sim::keyboard_calls(0x00), 0u) << c.what;
        expect_left_as_found(c.what);
    }
}

TEST_F(FileChecks, ASmallerBlockHoldsTheFirstNamesItHasRoomFor)
{
    // Three paragraphs: three slots. The windows then find no memory and are
    // not drawn, but the keys still work.
    const struct {
        const char* what;
        std::vector<uint16_t> keys;
        std::string outcome;
    } cases[] = {
        {"Up from Last Page: the last name held", {up, enter}, accepted + "C:\\MANY\\F03.DAT"},
        {"Next Page: no further page", {down, enter, up, enter}, accepted + "C:\\MANY\\F03.DAT"},
        {"Esc", {esc}, aborted},
    };
    for (const auto& c : cases) {
        fresh();
        write_many_files();
        sim::set_memory_top(static_cast<uint16_t>(arena_start() + 3));
        EXPECT_EQ(upload("C:\\MANY\\", c.keys), c.outcome) << c.what;
        EXPECT_EQ(sim::call_count(0x4F), 2u) << c.what;  // the list was full after three names
        expect_left_as_found(c.what);
    }
}

TEST_F(FileChecks, DosFailuresDuringTheSearch)
{
    const struct {
        const char* what;
        const char* name;
        std::function<void()> arrange;
        std::vector<uint16_t> keys;
        std::string outcome;
        unsigned find_firsts;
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
    for (const auto& c : cases) {
        fresh();
        c.arrange();
        EXPECT_EQ(upload(c.name, c.keys), c.outcome) << c.what;
        EXPECT_EQ(sim::call_count(0x4E), c.find_firsts) << c.what;
        expect_left_as_found(c.what);
    }
}

// ---- Upload: names too long for search_name ----------------------------------------

TEST_F(FileChecks, NameWithoutRoomForTheSearchSuffixMatchesNothing)
{
    // 123 characters leave room for "\*.*" and the NUL; 124 do not.
    const std::string fits = "C:\\UP\\" + repeated(".\\", 56) + "*.ZIP";
    ASSERT_EQ(fits.size(), 123u);
    const struct {
        const char* what;
        std::string name;
        std::vector<uint16_t> keys;
        std::string outcome;
    } cases[] = {
        {"123 characters are searched", fits, {up, enter}, accepted + fits.substr(0, 118) + "AC.ZIP"},
        {"124 characters: the question", "C:\\UP\\" + repeated(".\\", 56) + "A*.ZIP", {'n'}, aborted},
        {"126 characters: the question", std::string(126, 'X'), {'n'}, aborted},
        {"the prompt after it starts empty", std::string(126, 'X'),
         std::vector<uint16_t>{'y'} + typed("AB.ZIP") + enter, accepted + "AB.ZIP"},
    };
    for (const auto& c : cases) {
        fresh();
        EXPECT_EQ(upload(c.name, c.keys), c.outcome) << c.what;
        expect_left_as_found(c.what);
    }
}

TEST_F(FileChecks, TooLongNameLeavesSearchNameUnwritten)
{
    EXPECT_EQ(upload("   " + std::string(126, 'X'), {'n'}), aborted);
    EXPECT_EQ(sim::call_count(0x3D), 0u);
    EXPECT_EQ(sim::call_count(0x4E), 0u);
    EXPECT_EQ(transfer::search_name[0], 0);
    for (int i = 1; i < transfer::search_name_size; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(transfer::search_name[i]), 0xFF) << i;  // none of the name copied
    }
}

TEST_F(FileChecks, DirectoryTooLongForTheSecondStageMatchesNothing)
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

TEST_F(FileChecks, PickedNameThatWouldNotFitIsRefused)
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

// ---- Download --------------------------------------------------------------------------

TEST_F(FileChecks, DownloadNameThatNamesNoFileIsTaken)
{
    const struct {
        const char* name;
        unsigned opens;
    } cases[] = {
        {"NUL", 0}, {"nul", 0}, {"nUl", 0}, {"NUL X", 0},
        {"NUL.TXT", 1}, {"NU", 1}, {"NULL", 1}, {"NEW.DAT", 1}, {"C:\\NODIR\\A.ZIP", 1},
    };
    for (const auto& c : cases) {
        fresh();
        EXPECT_EQ(download(c.name, {}), "accept") << c.name;
        EXPECT_EQ(sim::call_count(0x3D), c.opens) << c.name;
        expect_left_as_found(c.name);
    }
}

TEST_F(FileChecks, DownloadOverAnExistingFileAsksFirst)
{
    const struct {
        const char* what;
        std::vector<uint16_t> keys;
        std::string outcome;
    } cases[] = {
        {"y", {'y'}, "accept"},
        {"Y", {'Y'}, "accept"},
        {"n", {'n'}, aborted},
        {"N", {'N'}, aborted},
        {"Esc, Enter and x are ignored", std::vector<uint16_t>{esc, enter, f10} + typed("x") + 'y', "accept"},
        {"Esc is no answer", {esc}, waiting},
    };
    for (const auto& c : cases) {
        fresh();
        const std::string outcome = download("C:\\UP\\A.ZIP", c.keys);
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(sim::open_handles(), 0) << c.what;
        if (outcome != waiting) {
            expect_left_as_found(c.what);
        }
    }
}

TEST_F(FileChecks, OverwriteWarningText)
{
    EXPECT_EQ(download("a.zip", {sim::snapshot_marker, 'n'}), aborted);
    const Snapshot shown = taken(1);
    EXPECT_EQ(shown.character(8, 20), 0xDA);
    EXPECT_EQ(shown.character(16, 59), 0xBE);
    EXPECT_EQ(shown.text(9, 21, 38), std::string(15, ' ') + "WARNING" + std::string(16, ' '));
    EXPECT_EQ(shown.text(10, 21, 38), std::string(38, '\xC4'));
    EXPECT_EQ(shown.text(11, 21, 38), " File already exists, and is about to ");
    EXPECT_EQ(shown.text(12, 21, 38), " be overwritten.  All data will be    ");
    EXPECT_EQ(shown.text(13, 21, 38), " lost PERMANENTLY!  Are you sure you  ");
    EXPECT_EQ(shown.text(14, 21, 38), " wish to continue?  Press Y or N.     ");
    EXPECT_EQ(shown.text(15, 21, 38), std::string(38, ' '));
    for (uint8_t col = 21; col <= 58; ++col) {
        const bool title = col >= 36 && col <= 42;
        EXPECT_EQ(shown.attribute(9, col), title ? warning_colour : text_colour) << int(col);
        EXPECT_EQ(shown.attribute(10, col), rule_colour) << int(col);
        const bool key = col == 47 || col == 52;
        EXPECT_EQ(shown.attribute(14, col), key ? key_colour : text_colour) << int(col);
    }
    expect_left_as_found("n");
}

TEST_F(FileChecks, KindChoosesTheCheck)
{
    EXPECT_EQ(transfer::check_file_name(transfer::Direction::upload, "A.ZIP"), Check::accept);  // the upload check takes it at once
    sim::push_keys({'n'});
    EXPECT_EQ(transfer::check_file_name(transfer::Direction::download, "A.ZIP"), Check::abort);  // the download check asks
    expect_left_as_found("both kinds");
}

TEST_F(FileChecks, StartUpGivesTheWindowsPaletteB)
{
    for (screen::WindowSpec* spec : check_windows) {
        spec->palette = screen::Palette{};
    }
    sim::set_command_tail("/B");
    sim::push_keys({esc});  // out of setup mode's menu
    app::start();
    for (const screen::WindowSpec* spec : check_windows) {
        EXPECT_EQ(memcmp(&spec->palette, &screen::mono_palette_b, sizeof(screen::Palette)), 0)
            << int(spec->top) << "," << int(spec->left);
    }
}

}  // namespace
