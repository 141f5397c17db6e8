// The file-name checks of transfer mode on the simulated PC: which name an
// upload ends up with, the question and prompt for a new pattern, the
// overwrite warning, and that every way out gives back the screen and memory.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/sim/sim.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/host/file_check_support.h"
#include "tests/host/keys.h"
#include "transfer/file_checks.h"

namespace {

using namespace file_check_support;
using namespace keys;

class FileChecks : public FileCheckPc {};

// ---- Upload: a name that opens ------------------------------------------------------

TEST_F(FileChecks, UploadNameOfAnExistingFileIsTakenAtOnce)
{
    // Blanks before the name are dropped, but its letters and path are kept as given: "sub\s1.txt"
    // is not turned into capitals or a full path.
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
        // With an empty script a check that asked for a key would run out of keys, and upload()
        // would return `waiting` instead of the accepted name.
        EXPECT_EQ(upload(c.name, {}), c.outcome) << c.name;
        EXPECT_EQ(sim::call_count(0x48), 0u) << c.name;  // neither a list nor a window
        EXPECT_EQ(sim::keyboard_calls(0x00), 0u) << c.name;
        expect_left_as_found(c.name);
    }
}

// ---- Upload: new patterns -----------------------------------------------------------

TEST_F(FileChecks, NoFilesQuestionAsksForYOrN)
{
    // Q does not open, and as the pattern C:\UP\Q*.* it matches none of the fixture's files, which
    // brings up the question. The first snapshot is taken before Esc and Enter and the second
    // after them, so equal contents show that both keys were ignored.
    EXPECT_EQ(upload("C:\\UP\\Q", {sim::snapshot_marker, esc, enter, sim::snapshot_marker, 'n'}), aborted);
    for (const int n : {1, 2}) {  // other keys leave the question up
        const Snapshot shown = taken(n);
        EXPECT_EQ(shown.character(10, 17), 0xDA);
        EXPECT_EQ(shown.character(14, 63), 0xBE);
        EXPECT_EQ(shown.text(11, 18, 45), "There were no files found.  Would you like to");
        EXPECT_EQ(shown.text(12, 18, 45), "try again using a different search pattern?  ");
        EXPECT_EQ(shown.text(13, 18, 21), "Please press Y or N. ");
        // The text starts at column 18, with Y at offset 13 and N at offset 18, hence columns 31
        // and 36. Column 32 checks that the key colour ends after one letter.
        EXPECT_EQ(shown.attribute(13, 31), key_colour);
        EXPECT_EQ(shown.attribute(13, 32), text_colour);
        EXPECT_EQ(shown.attribute(13, 36), key_colour);
    }
    expect_left_as_found("N");
}

TEST_F(FileChecks, YesOpensThePromptHoldingTheLastPattern)
{
    // F1 empties the field, so the result is what was typed and nothing of the old pattern.
    // Scripts that press Enter without F1 rely on the pattern still being there.
    EXPECT_EQ(upload("C:\\UP\\Q", std::vector<uint16_t>{'Y', sim::snapshot_marker, f1} + typed("ab.zip") + enter),
              accepted + "ab.zip");
    const Snapshot shown = taken(1);
    EXPECT_EQ(shown.character(0, 0), 0xDA);
    EXPECT_EQ(shown.character(3, 79), 0xBE);
    EXPECT_EQ(shown.text(1, 1, 48), "Enter the new filename to search by: C:\\UP\\Q*.* ");
    // The 80 x 25 cells of two bytes take up the first 4000 bytes of a snapshot, followed by the
    // cursor's column and row. The label is 37 characters long and starts at column 1, so the
    // pattern begins at column 38.
    EXPECT_EQ(shown.bytes[4000], 38);  // the cursor on the pattern's first character
    EXPECT_EQ(shown.bytes[4001], 1);
    expect_left_as_found("a new pattern that names a file");
}

TEST_F(FileChecks, NewPatternsComeFromTheQuestionAndFromC)
{
    // The selection wraps round the list: Up from the first name reaches the last, AC.ZIP, and two
    // Downs among S1.TXT and S2.TXT come back to S1.TXT. The directory stays as typed in front of
    // the chosen name. Repeating a pattern without files brings the question back, so the first
    // row needs its N.
    const struct {
        const char* what;
        const char* name;
        std::vector<uint16_t> keys;
        std::string outcome;
    } cases[] = {
        {"y, then the same pattern again", "C:\\UP\\Q", {'y', enter, 'N'}, aborted},
        {"y, then a pattern with files", "C:\\UP\\Q",
         std::vector<uint16_t>{'y', f1} + typed("*.ZIP") + enter + up + enter, accepted + "AC.ZIP"},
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
    EXPECT_EQ(
        upload("*.ZIP", typed("c") + sim::snapshot_marker + f1 + typed("sub\\") + enter + sim::snapshot_marker + esc),
        aborted);
    EXPECT_EQ(taken(1).text(1, 1, 43), "Enter the new filename to search by: *.ZIP ");
    const Snapshot again = taken(2);
    // The eighth character is the blank behind the seven of "sub\*.*"; it shows that nothing of a
    // longer text follows the pattern.
    EXPECT_EQ(shown_pattern(again, 8), "sub\\*.* ");
    EXPECT_EQ(listed(again), "S1.TXT S2.TXT");
}

TEST_F(FileChecks, ChangingThePatternOverAndOverKeepsNothing)
{
    // Each round leaves the picker for the prompt and comes back with the same pattern, so a
    // window or memory block kept per round would pile up 500 times. The Up and Enter at the end
    // show that the picker still works after that.
    std::vector<uint16_t> keys;
    for (int i = 0; i < 500; ++i) {
        keys = keys + typed(i % 2 == 0 ? "c" : "C") + enter;
    }
    EXPECT_EQ(upload("*.ZIP", keys + up + enter), accepted + "AC.ZIP");
    expect_left_as_found("500 new patterns");
}

// ---- Upload: names too long for search_name -----------------------------------------

TEST_F(FileChecks, NameWithoutRoomForTheSearchSuffixMatchesNothing)
{
    // 123 characters leave room for "\*.*" and the NUL; 124 do not.
    const std::string fits = "C:\\UP\\" + repeated(".\\", 56) + "*.ZIP";
    // Each ".\" names the directory it stands in, so the path grows without leaving C:\UP: 6 + 56
    // * 2 + 5 = 123.
    ASSERT_EQ(fits.size(), 123u);
    // Cutting the 5 characters of "*.ZIP" off 123 leaves the 118 that the chosen name is put
    // behind. "A*.ZIP" would match files in C:\UP if it were searched, so the question in the
    // second row shows that no search was made. The last row types without F1 because there is no
    // pattern to clear.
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
    // Neither an open (3Dh) nor a find first (4Eh) may reach DOS with a name that was not stored.
    EXPECT_EQ(sim::call_count(0x3D), 0u);
    EXPECT_EQ(sim::call_count(0x4E), 0u);
    EXPECT_EQ(transfer::search_name[0], 0);
    for (int i = 1; i < transfer::search_name_size; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(transfer::search_name[i]), 0xFF) << i;  // none of the name copied
    }
}

// ---- Download -----------------------------------------------------------------------

TEST_F(FileChecks, DownloadNameThatNamesNoFileIsTaken)
{
    // DOS opens the device NUL as if it were an existing file, so the check accepts it before any
    // open, in capitals or not, and would otherwise ask about overwriting it. The comparison takes
    // the word up to a blank: "NUL X" counts as NUL, "NULL" and "NUL.TXT" do not. A missing
    // directory passes too, since the open fails.
    const struct {
        const char* name;
        unsigned opens;
        // clang-format off
    } cases[] = {
        {"NUL", 0}, {"nul", 0}, {"nUl", 0}, {"NUL X", 0}, {"  NUL", 0},
        {"NUL.TXT", 1}, {"NU", 1}, {"NULL", 1}, {"NEW.DAT", 1}, {"C:\\NODIR\\A.ZIP", 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        fresh();
        EXPECT_EQ(download(c.name, {}), "accept") << c.name;
        EXPECT_EQ(sim::call_count(0x3D), c.opens) << c.name;
        expect_left_as_found(c.name);
    }
}

TEST_F(FileChecks, DownloadOverAnExistingFileAsksFirst)
{
    // Rows that leave out the last member get the default name, a file that exists. In the row
    // with blanks the question must still appear; were the blanks passed on to DOS, the open would
    // fail and the name would be accepted unasked.
    const struct {
        const char* what;
        std::vector<uint16_t> keys;
        std::string outcome;
        const char* name = "C:\\UP\\A.ZIP";
    } cases[] = {
        {"y", {'y'}, "accept"},
        {"Y", {'Y'}, "accept"},
        {"n", {'n'}, aborted},
        {"N", {'N'}, aborted},
        // The driver takes the word after the blanks, and DOS opens no name behind them.
        {"blanks before the name", {'n'}, aborted, "  C:\\UP\\A.ZIP"},
        {"Esc, Enter and x are ignored", std::vector<uint16_t>{esc, enter, f10} + typed("x") + 'y', "accept"},
        {"Esc is no answer", {esc}, waiting},
    };
    for (const auto& c : cases) {
        fresh();
        const std::string outcome = download(c.name, c.keys);
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(sim::open_handles(), 0) << c.what;
        // When the keys run out, an exception leaves the check while its window is still open, so
        // the screen and memory cannot match. The handle can be tested even then, because the file
        // is closed before the question is put.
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
        // The title follows 15 blanks from column 21, so its 7 letters cover columns 36 to 42.
        const bool title = col >= 36 && col <= 42;
        EXPECT_EQ(shown.attribute(9, col), title ? warning_colour : text_colour) << int(col);
        EXPECT_EQ(shown.attribute(10, col), rule_colour) << int(col);
        // On this row Y stands at offset 26 and N at offset 31 from column 21.
        const bool key = col == 47 || col == 52;
        EXPECT_EQ(shown.attribute(14, col), key ? key_colour : text_colour) << int(col);
    }
    expect_left_as_found("n");
}

TEST_F(FileChecks, KindChoosesTheCheck)
{
    // One existing file serves both directions, since they treat it in opposite ways. No key is
    // queued until the upload check has returned, and the 'n' must have been read by the end.
    EXPECT_EQ(transfer::check_file_name(transfer::Direction::upload, "A.ZIP"),
              Check::accept);  // the upload check takes it at once
    sim::push_keys({'n'});
    EXPECT_EQ(transfer::check_file_name(transfer::Direction::download, "A.ZIP"),
              Check::abort);  // the download check asks
    expect_left_as_found("both kinds");
}

TEST_F(FileChecks, StartUpGivesTheWindowsPaletteB)
{
    sim::set_command_tail("/B");
    sim::push_keys({esc});  // out of setup mode's menu
    app::start();
    // The palettes are compared by content, whatever address a window's pointer holds. A failure
    // prints the top row and left column, which tell which window it was.
    for (const screen::WindowSpec* spec : check_windows) {
        EXPECT_EQ(memcmp(spec->palette, &screen::mono_palette_b, sizeof(screen::Palette)), 0)
            << int(spec->top) << "," << int(spec->left);
    }
}

}  // namespace
