// The simulated PC's video BIOS, keyboard BIOS, key scripts and far-call
// entries. The expected values are what DOSBox 0.74 gave for the same calls
// on its svga_s3 and hercules machines.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/host/sim_pc.h"

namespace {

using platform::BiosRegisters;
using platform::FarPtr;
using sim::Display;

// Calls the simulated video and keyboard BIOS through registers, as the program does, and compares
// the answers with what the calls leave in the BIOS data area, in text memory, in the cursor
// hardware and in snapshot files. The small functions that come first load registers and decode
// memory, and the tables of cases run through them. The keyboard tests supply keys from a queue, a
// source or a script and follow which request takes them. All of it works on the one global sim,
// so a case that needs a clean state resets it or sets the display first.
BiosRegisters video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    BiosRegisters r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    platform::bios_video(r);
    return r;
}

// The function number is in the high byte of AX, so 0x0100 is function 01h. The registers come
// back whole because a check answers in the zero flag as well as in AX.
BiosRegisters keyboard(uint16_t ax)
{
    BiosRegisters r;
    r.ax = ax;
    platform::bios_keyboard(r);
    return r;
}

// The BIOS data area starts at 0040:0000, which is linear 0x400; offset 0x49 is therefore
// sim::memory()[0x449].
uint8_t bda8(uint16_t offset)
{
    return sim::memory()[0x400 + offset];
}

// Words are stored low byte first, whatever the host's own byte order.
uint16_t bda16(uint16_t offset)
{
    return static_cast<uint16_t>(bda8(offset) | bda8(static_cast<uint16_t>(offset + 1)) << 8);
}

// The segment is asked for on each call, so the address follows a change of display or mode. A
// pointer kept across such a change would still be into the old window.
uint8_t* text_at(uint16_t offset)
{
    return sim::memory() + sim::text_segment() * 16 + offset;
}

// The character is in the low byte and the attribute in the high one. Row 24, column 75 is byte
// (24 * 80 + 75) * 2 = 3990 of text memory, and a blank in the usual colour is 0x0720.
uint16_t cell(uint8_t row, uint8_t col)
{
    const uint8_t* at = text_at(static_cast<uint16_t>((row * 80 + col) * 2));
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// Characters of `count` cells of a row from `col` on.
std::string text(uint8_t row, uint8_t col, uint8_t count)
{
    std::string s;
    for (uint8_t i = 0; i < count; ++i) {
        s += static_cast<char>(cell(row, static_cast<uint8_t>(col + i)) & 0xFF);
    }
    return s;
}

// Rows 0-40 of text memory: 'A' + row on the screen, 'a' + row - 25 below
// it; the attribute of a screen cell is its column + 1.
void fill_pattern()
{
    for (uint8_t row = 0; row < 41; ++row) {
        for (uint8_t col = 0; col < 80; ++col) {
            uint8_t* at = text_at(static_cast<uint16_t>((row * 80 + col) * 2));
            at[0] = static_cast<uint8_t>(row < 25 ? 'A' + row : 'a' + row - 25);
            // The attribute tells the columns apart and the character the rows, so a cell moved
            // the wrong way shows where it came from: 0x0848 is 'H' of row 7 in column 7.
            at[1] = static_cast<uint8_t>(row < 25 ? col + 1 : 0xEE);
        }
    }
}

std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SimVideo : public testing_support::SimPc {};

// One display and what the data area must hold after it is set. The shape in the last field is
// that of the hardware; the data area itself keeps 0x0607 in every case.
struct PowerOnCase {
    const char* what;
    Display display;
    uint8_t rows;
    uint8_t mode;
    uint16_t crtc_port;
    uint8_t last_row;
    uint8_t char_height;
    uint8_t equipment_video;
    uint16_t segment;
    uint16_t hardware_shape;
};

TEST_F(SimVideo, PowerOnLeavesTheDataAreaAsDosboxDoes)
{
    const PowerOnCase cases[] = {
        {"VGA", Display::vga, 25, 3, 0x3D4, 24, 16, 0x20, 0xB800, 0x0D0E},
        {"VGA, 43 rows", Display::vga, 43, 3, 0x3D4, 42, 8, 0x20, 0xB800, 0x0B0C},
        {"VGA, 50 rows", Display::vga, 50, 3, 0x3D4, 49, 8, 0x20, 0xB800, 0x0D0E},
        {"Hercules", Display::hercules, 25, 7, 0x3B4, 24, 14, 0x30, 0xB000, 0x0B0C},
    };
    for (const PowerOnCase& c : cases) {
        sim::reset();
        // Covers both text windows, B0000 and B8000, so that the checks below can tell blanked
        // memory from memory left alone.
        memset(sim::memory() + 0xB0000, 0xAA, 0x10000);
        // This is 0040:0087. With all bits set beforehand, the 0x60 expected later must have been
        // written whole.
        sim::memory()[0x487] = 0xFF;
        // A mode of 0 leaves the choice to the display: the table expects 3 for the VGA and 7 for
        // the Hercules card.
        sim::set_display(c.display, 0, c.rows);
        EXPECT_EQ(bda8(0x49), c.mode) << c.what;
        EXPECT_EQ(bda16(0x4A), 80) << c.what;
        EXPECT_EQ(bda16(0x4C), 0x1000) << c.what;
        EXPECT_EQ(bda16(0x50), 0) << c.what;
        EXPECT_EQ(bda16(0x60), 0x0607) << c.what;
        EXPECT_EQ(bda16(0x63), c.crtc_port) << c.what;
        EXPECT_EQ(bda8(0x84), c.last_row) << c.what;
        EXPECT_EQ(bda16(0x85), c.char_height) << c.what;
        // DOSBox sets the EGA control byte on its Hercules machine too.
        EXPECT_EQ(bda8(0x87), 0x60) << c.what;
        EXPECT_EQ(bda8(0x88), 0x09) << c.what;
        EXPECT_EQ(bda8(0x10) & 0x30, c.equipment_video) << c.what;
        EXPECT_EQ(sim::video_mode(), c.mode) << c.what;
        EXPECT_EQ(sim::text_segment(), c.segment) << c.what;
        EXPECT_EQ(sim::cursor_position(), 0) << c.what;
        EXPECT_EQ(sim::cursor_shape(), c.hardware_shape) << c.what;
        // The mode's whole 32 KB window is blanked, and not the other one.
        const uint8_t* window = sim::memory() + c.segment * 16;
        // 0x8000 bytes are 16384 cells, far more than the 2000 on a screen of 25 rows. The
        // assertion ends the test at the first wrong cell instead of reporting thousands.
        for (int at = 0; at < 0x8000; at += 2) {
            ASSERT_EQ(window[at] | window[at + 1] << 8, 0x0720) << c.what << " at " << at;
        }
        const uint8_t* other = sim::memory() + (c.segment == 0xB800 ? 0xB0000 : 0xB8000);
        EXPECT_EQ(other[0], 0xAA) << c.what;
        EXPECT_EQ(other[0x7FFF], 0xAA) << c.what;
        // Setting the display is the test's doing and must not count as a mode set by the program.
        EXPECT_EQ(sim::video_calls(0x00), 0u) << c.what;
    }
}

TEST_F(SimVideo, ModeSetOnEachDisplay)
{
    fill_pattern();
    video(0x0200, 0, 0, 0x0A05);
    // Bit 0 is set by hand so that the mode sets below must clear it: 0x61 becomes 0xE0 with the
    // screen kept, and then 0x60.
    sim::memory()[0x487] = 0x61;
    // Bit 7 keeps the screen and shows in 0Fh's answer and in 0040:0087.
    video(0x0083);
    EXPECT_EQ(text(3, 0, 3), "DDD");
    EXPECT_EQ(bda8(0x87), 0xE0);
    // AH is the number of columns, 80 or 0x50, and AL the mode with its bit 7 still set.
    EXPECT_EQ(video(0x0F00).ax, 0x5083);
    EXPECT_EQ(sim::cursor_position(), 0);
    EXPECT_EQ(bda16(0x50), 0);

    video(0x0003);
    EXPECT_EQ(cell(3, 0), 0x0720);
    EXPECT_EQ(bda8(0x87), 0x60);
    const BiosRegisters mode = video(0x0F00, 0x1234);
    EXPECT_EQ(mode.ax, 0x5003);
    // BH is replaced by the active page, 0, while BL comes back as it was passed.
    EXPECT_EQ(mode.bx, 0x0034);

    // DOSBox's Hercules card takes every mode for 7.
    sim::set_display(Display::hercules);
    video(0x0003);
    EXPECT_EQ(video(0x0F00).ax, 0x5007);
    EXPECT_EQ(sim::text_segment(), 0xB000);
    // Changing the display does not clear the counters, so the mode sets on both displays add up.
    EXPECT_EQ(sim::video_calls(0x00), 3u);
    EXPECT_EQ(sim::video_calls(0x0F), 3u);
}

struct ShapeCase {
    Display display;
    uint8_t rows;
    uint8_t control;
    uint16_t requested;
    uint16_t hardware;
};

TEST_F(SimVideo, CursorShapeReachesTheCrtcAsDosboxEmulatesIt)
{
    const ShapeCase cases[] = {
        {Display::vga, 25, 0x60, 0x0607, 0x0D0E},      {Display::vga, 25, 0x60, 0x0007, 0x000F},
        {Display::vga, 25, 0x60, 0x0010, 0x000F},      {Display::vga, 25, 0x60, 0x0706, 0x060F},
        {Display::vga, 25, 0x60, 0x0B0C, 0x0D0E},      {Display::vga, 25, 0x60, 0x0F0F, 0x0E0E},
        {Display::vga, 25, 0x60, 0x0003, 0x0003},      {Display::vga, 25, 0x60, 0x0004, 0x000F},
        {Display::vga, 25, 0x60, 0x0306, 0x080F},      {Display::vga, 25, 0x60, 0x0100, 0x0100},
        {Display::vga, 25, 0x60, 0x2000, 0x1E00},      {Display::vga, 25, 0x61, 0x0607, 0x0607},  // emulation off
        {Display::vga, 25, 0x61, 0x2607, 0x1E00},      {Display::vga, 25, 0x68, 0x0607, 0x0607},  // EGA inactive
        {Display::vga, 50, 0x60, 0x0607, 0x0607},      {Display::hercules, 25, 0x60, 0x0607, 0x0B0C},
        {Display::hercules, 25, 0x60, 0x0F0F, 0x0C0C}, {Display::hercules, 25, 0x60, 0x0706, 0x060D},
        {Display::hercules, 25, 0x60, 0x0306, 0x070D},
    };
    for (const ShapeCase& c : cases) {
        sim::set_display(c.display, 0, c.rows);
        // Must come after set_display, which puts 0x60 into this byte.
        sim::memory()[0x487] = c.control;
        video(0x0100, 0, c.requested);
        EXPECT_EQ(sim::cursor_shape(), c.hardware) << std::hex << c.requested << " control " << +c.control;
        // The data area and function 03h give the shape as requested; the translated one is seen
        // in the hardware alone.
        EXPECT_EQ(bda16(0x60), c.requested);
        EXPECT_EQ(video(0x0300).cx, c.requested);
    }
}

TEST_F(SimVideo, CursorPositionInTheDataAreaAndOnTheScreen)
{
    video(0x0200, 0, 0, 0x0A05);
    EXPECT_EQ(sim::cursor_position(), 0x0A05);
    EXPECT_EQ(bda16(0x50), 0x0A05);
    const BiosRegisters got = video(0x0300);
    EXPECT_EQ(got.dx, 0x0A05);
    EXPECT_EQ(got.cx, 0x0607);

    // Column 80 is kept as given, but the CRTC shows it on the next row.
    video(0x0200, 0, 0, 0x1850);
    EXPECT_EQ(video(0x0300).dx, 0x1850);
    // Row 24, column 80 is cell 24 * 80 + 80 = 2000, which is also row 25, column 0.
    EXPECT_EQ(sim::cursor_position(), 0x1900);

    // Another page's cursor is only remembered.
    video(0x0200, 0x0100, 0, 0x0304);
    // Each page has its own word from 0040:0050 on, so page 1 is at offset 0x52. The visible
    // cursor stays where page 0 put it.
    EXPECT_EQ(bda16(0x52), 0x0304);
    EXPECT_EQ(video(0x0300, 0x0100).dx, 0x0304);
    EXPECT_EQ(sim::cursor_position(), 0x1900);
    EXPECT_EQ(sim::video_calls(0x02), 3u);
}

TEST_F(SimVideo, WriteCharactersRunsOnPastTheRowAndTheScreenWithoutMovingTheCursor)
{
    for (Display display : {Display::vga, Display::hercules}) {
        sim::set_display(display);
        video(0x0200, 0, 0, 0x184B);
        // Ten characters from row 24, column 75: five fill the row, and the other five go to bytes
        // 4000 to 4009, behind the last screen row. Byte 4010 is the first one that must still be
        // blank.
        video(0x0958, 0x001E, 10);
        EXPECT_EQ(cell(24, 74), 0x0720);
        for (uint8_t col = 75; col < 80; ++col) {
            EXPECT_EQ(cell(24, col), 0x1E58) << +col;
        }
        // Row 25 lies beyond the screen; the top of the screen is not reached.
        EXPECT_EQ(text_at(4000)[0], 'X');
        EXPECT_EQ(text_at(4008)[1], 0x1E);
        EXPECT_EQ(text_at(4010)[0], ' ');
        EXPECT_EQ(cell(0, 0), 0x0720);
        EXPECT_EQ(bda16(0x50), 0x184B);
        EXPECT_EQ(sim::cursor_position(), 0x184B);

        // A count of 0 writes nothing; it is not taken as 65536.
        video(0x0941, 0x0070, 0);
        EXPECT_EQ(cell(24, 75), 0x1E58);

        // Past the mode's 32 KB DOSBox has ROM or nothing: the write is lost.
        uint8_t* past_window = sim::memory() + sim::text_segment() * 16 + 0x8000;
        *past_window = 'Q';
        // Row 204, column 63 is cell 16383, the last of the 32 KB window, at byte 0x7FFE. The
        // first of the two characters fits and the second would land on the 'Q'.
        video(0x0200, 0, 0, 204 << 8 | 63);
        video(0x0958, 0x001E, 2);
        EXPECT_EQ(text_at(0x7FFE)[0], 'X');
        EXPECT_EQ(*past_window, 'Q');
    }
}

// The registers of one scroll call: AL is the number of lines, BH the attribute of the new blanks,
// CX the upper left corner and DX the lower right one, with the row in the high byte.
struct ScrollCase {
    const char* what;
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    // Afterwards: the characters of column `col` in rows 0-24, and the
    // whole cell at `cell_row`, `col`.
    uint8_t col;
    const char* column;
    uint16_t cell;
    uint8_t cell_row;
};

TEST_F(SimVideo, ScrollUpAsDosboxDoesIt)
{
    // In the first case the window is rows 2 to 5, so 'C' leaves the column, D, E and F move up
    // and row 5 is blank in 0x1F. Corners beyond the screen are cut back: row 48 and column 144
    // become 24 and 79. With AL FFh on rows 18 to 20 the blank comes in at the top, S and T move
    // down one row and U is lost.
    const ScrollCase cases[] = {
        {"one line", 0x0601, 0x1F00, 0x0203, 0x0506, 3, "ABDEF GHIJKLMNOPQRSTUVWXY", 0x1F20, 5},
        {"one line, outside the window", 0x0601, 0x1F00, 0x0203, 0x0506, 7, "ABCDEFGHIJKLMNOPQRSTUVWXY", 0x0848, 7},
        {"AL 0 blanks", 0x0600, 0x7000, 0x0A0A, 0x0C0C, 11, "ABCDEFGHIJ   NOPQRSTUVWXY", 0x7020, 10},
        {"bottom and right are clamped", 0x0601, 0x4F00, 0x1646, 0x3090, 79, "ABCDEFGHIJKLMNOPQRSTUVXY ", 0x4F20, 24},
        {"left of right does nothing", 0x0601, 0x5F00, 0x0505, 0x0404, 5, "ABCDEFGHIJKLMNOPQRSTUVWXY", 0x0646, 5},
        {"AL FFh is -255 in a byte: one line down", 0x06FF, 0x3F00, 0x1200, 0x144F, 0, "ABCDEFGHIJKLMNOPQR STVWXY",
         0x3F20, 18},
        // More lines than the window's 3: the row numbers wrap round 256 and
        // rows from all over the memory are moved.
        {"AL 5 on 3 rows", 0x0605, 0x2F00, 0x0E00, 0x1009, 0, "FGHIJKLMNTUV     WXYabcde", 0x2F20, 12},
    };
    for (const ScrollCase& c : cases) {
        // A scroll can change rows outside its window, so each case starts from a reset and a
        // fresh pattern.
        sim::reset();
        fill_pattern();
        video(c.ax, c.bx, c.cx, c.dx);
        std::string column;
        for (uint8_t row = 0; row < 25; ++row) {
            column += text(row, c.col, 1);
        }
        EXPECT_EQ(column, c.column) << c.what;
        EXPECT_EQ(cell(c.cell_row, c.col), c.cell) << c.what;
    }
}

// What functions 12h and 11h must answer. On the Hercules card they answer nothing, so those
// expected values are the ones the registers had before the call.
struct InformationCase {
    const char* what;
    Display display;
    uint8_t mode;
    uint8_t rows;
    uint16_t ega_bx;
    uint16_t ega_cx;
    uint16_t font_cx;
    uint16_t font_dx;
    uint16_t font_es;
};

TEST_F(SimVideo, EgaAndFontInformationOnlyOnTheVga)
{
    // The high byte of ega_bx is 1 in the monochrome mode 7 and 0 in mode 3. For the font call CX
    // is the character height and DL the last row, while DH keeps the 0x77 passed in: 0x7718,
    // 0x772A and 0x7731 stand for last rows 24, 42 and 49.
    const InformationCase cases[] = {
        {"VGA", Display::vga, 3, 25, 0x0003, 0x0009, 16, 0x7718, 0xC000},
        {"VGA, 43 rows", Display::vga, 3, 43, 0x0003, 0x0009, 8, 0x772A, 0xC000},
        {"VGA, 50 rows", Display::vga, 3, 50, 0x0003, 0x0009, 8, 0x7731, 0xC000},
        {"VGA in mode 7", Display::vga, 7, 25, 0x0103, 0x0009, 16, 0x7718, 0xC000},
        {"Hercules", Display::hercules, 7, 25, 0x0010, 0x0000, 0x0000, 0x7700, 0x1234},
    };
    for (const InformationCase& c : cases) {
        sim::set_display(c.display, c.mode, c.rows);
        BiosRegisters ega;
        ega.ax = 0x1200;
        ega.bx = 0x0010;
        platform::bios_video(ega);
        EXPECT_EQ(ega.ax, 0x1200) << c.what;
        EXPECT_EQ(ega.bx, c.ega_bx) << c.what;
        EXPECT_EQ(ega.cx, c.ega_cx) << c.what;

        BiosRegisters font;
        font.ax = 0x1130;
        // Values that no answer contains in full, so that a register left alone can be told from
        // one that was set.
        font.dx = 0x7700;
        font.es = 0x1234;
        platform::bios_video(font);
        EXPECT_EQ(font.ax, 0x1130) << c.what;
        EXPECT_EQ(font.bx, 0) << c.what;
        EXPECT_EQ(font.cx, c.font_cx) << c.what;
        EXPECT_EQ(font.dx, c.font_dx) << c.what;
        EXPECT_EQ(font.es, c.font_es) << c.what;
    }
}

TEST_F(SimVideo, MultitaskerBufferAndUnknownFunctions)
{
    // The caller passes its own video segment in ES and gets it back unchanged as long as no
    // multitasker offers another buffer.
    BiosRegisters r;
    r.ax = 0xFE00;
    r.es = 0xB800;
    platform::bios_video(r);
    EXPECT_EQ(r.es, 0xB800);

    sim::set_multitasker_buffer(0x5000);
    platform::bios_video(r);
    EXPECT_EQ(r.es, 0x5000);
    EXPECT_EQ(r.ax, 0xFE00);

    // A function the BIOS does not have leaves the registers as they were, yet the call is still
    // counted.
    BiosRegisters unknown;
    unknown.ax = 0x5500;
    unknown.bx = 0x1111;
    unknown.cx = 0x2222;
    unknown.dx = 0x3333;
    unknown.es = 0x1234;
    platform::bios_video(unknown);
    EXPECT_EQ(unknown.ax, 0x5500);
    EXPECT_EQ(unknown.bx, 0x1111);
    EXPECT_EQ(unknown.cx, 0x2222);
    EXPECT_EQ(unknown.dx, 0x3333);
    EXPECT_EQ(unknown.es, 0x1234);
    EXPECT_EQ(sim::video_calls(0xFE), 2u);
    EXPECT_EQ(sim::video_calls(0x55), 1u);

    sim::reset();
    EXPECT_EQ(sim::video_calls(0xFE), 0u);
    // ES still holds 0x5000 from the earlier call and has to be set again, or the check could not
    // show that the reset removed the buffer.
    r.es = 0xB800;
    platform::bios_video(r);
    EXPECT_EQ(r.es, 0xB800);
}

class SimKeyboard : public testing_support::SimPc {
protected:
    // Snapshots go into the folder behind C:, which the fixture makes for each test and removes
    // afterwards, so a file found there was written by this test.
    std::filesystem::path snapshot_folder() const { return host("C:\\"); }
    std::string prefix() const { return (snapshot_folder() / "SNAP").string(); }
    std::string snapshot(const char* name) const { return file_bytes(snapshot_folder() / name); }
};

TEST_F(SimKeyboard, QueueGivesKeysInOrderAndLooksWithoutTaking)
{
    sim::push_keys({0x4800, 0x1E61});
    BiosRegisters peeked = keyboard(0x0100);
    EXPECT_FALSE(peeked.zero_flag);
    EXPECT_EQ(peeked.ax, 0x4800);
    EXPECT_EQ(keyboard(0x0000).ax, 0x4800);
    // Functions 10h and 11h are the enhanced forms of 00h and 01h and work on the same queue: the
    // key looked at with 11h is taken with 10h.
    EXPECT_EQ(keyboard(0x1100).ax, 0x1E61);
    EXPECT_EQ(keyboard(0x1000).ax, 0x1E61);
    peeked = keyboard(0x0100);
    EXPECT_TRUE(peeked.zero_flag);
    // With no key waiting, AX comes back as it was passed and the zero flag alone gives the
    // answer.
    EXPECT_EQ(peeked.ax, 0x0100);
    EXPECT_THROW(keyboard(0x0000), sim::OutOfKeys);
    EXPECT_THROW(keyboard(0x1000), sim::OutOfKeys);
    // The reads that throw are counted too, one for 00h and one for 10h.
    EXPECT_EQ(sim::keyboard_calls(0x00), 2u);
    EXPECT_EQ(sim::keyboard_calls(0x01), 2u);
    EXPECT_EQ(sim::keyboard_calls(0x10), 2u);
    EXPECT_EQ(sim::keyboard_calls(0x11), 1u);
}

TEST_F(SimKeyboard, CheckingSpinsAThousandTimesBeforeTheKeysRunOut)
{
    // One empty check short of the limit: a program that polls may go on this long, and the next
    // empty check would throw.
    for (int i = 0; i < 999; ++i) {
        ASSERT_TRUE(keyboard(0x0100).zero_flag);
    }
    sim::push_keys({0x011B});
    EXPECT_EQ(keyboard(0x1100).ax, 0x011B);
    EXPECT_EQ(keyboard(0x0000).ax, 0x011B);
    // The key in between has started the count afresh. Both check functions share one count, so
    // switching between them does not put off the limit, and the thousandth empty check throws.
    for (int i = 0; i < 999; ++i) {
        ASSERT_TRUE(keyboard(i % 2 == 0 ? 0x0100 : 0x1100).zero_flag);
    }
    EXPECT_THROW(keyboard(0x0100), sim::OutOfKeys);
}

TEST_F(SimKeyboard, KeySourceIsAskedOnlyWhenTheQueueIsEmpty)
{
    std::vector<bool> asked;  // wait_for_key of each call
    sim::set_key_source([&asked](bool wait_for_key) {
        // Recorded before the test below, so the size already includes this call: the third call
        // pushes 0x1E61 + 3 = 0x1E64 and the fourth 0x1E65.
        asked.push_back(wait_for_key);
        // A check finds nothing the first two times; a read always gets a key.
        if (wait_for_key || asked.size() > 2) {
            sim::push_keys({static_cast<uint16_t>(0x1E61 + asked.size())});
        }
    });
    sim::push_keys({0x4800});
    EXPECT_EQ(keyboard(0x0000).ax, 0x4800);
    EXPECT_TRUE(asked.empty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(keyboard(0x0100).zero_flag);
    }
    EXPECT_EQ(keyboard(0x1100).ax, 0x1E64);
    // Served from the queue, where the check left the key. The source is not asked, so this read
    // has no entry in the list compared below.
    EXPECT_EQ(keyboard(0x0000).ax, 0x1E64);
    EXPECT_EQ(keyboard(0x1000).ax, 0x1E65);
    EXPECT_EQ(asked, (std::vector<bool>{false, false, false, true}));
    // Never out of keys while a source serves: far more empty checks than
    // the script's limit.
    sim::set_key_source([](bool wait_for_key) {
        // This source leaves checks unanswered, which gives the long run of empty ones, and
        // supplies a key as soon as a read needs it.
        if (wait_for_key) {
            sim::push_keys({0x011B});
        }
    });
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(keyboard(0x0100).zero_flag);
    }
    EXPECT_EQ(keyboard(0x0000).ax, 0x011B);
}

TEST_F(SimKeyboard, ScriptWritesTheScreenAtEachMarkerAsTheFeederDoes)
{
    const uint16_t marker = sim::snapshot_marker;
    // Starting the script drops what was queued before: this key is not seen again, and the first
    // check shows the script's 0x1C0D.
    sim::push_keys({0x2222});
    sim::start_key_script({marker, 0x1C0D, marker, marker, 0x011B}, prefix());
    video(0x0200, 0, 0, 0x0307);
    video(0x0941, 0x001E, 1);

    // A check writes the dump first and then shows the key behind it.
    const BiosRegisters peeked = keyboard(0x0100);
    EXPECT_FALSE(peeked.zero_flag);
    EXPECT_EQ(peeked.ax, 0x1C0D);
    const std::string first = snapshot("SNAP0001.BIN");
    // 80 * 25 cells of two bytes make 4000, followed by two bytes for the cursor, column first and
    // then row.
    ASSERT_EQ(first.size(), 4002u);
    EXPECT_EQ(first.substr(0, 4000), std::string(reinterpret_cast<const char*>(sim::memory() + 0xB8000), 4000));
    EXPECT_EQ(first.substr(3 * 160 + 7 * 2, 2), "A\x1E");
    EXPECT_EQ(first.substr(4000), "\x07\x03");

    EXPECT_EQ(keyboard(0x0000).ax, 0x1C0D);
    // Taking a key does not run on to the next marker; that waits for the next request, so the
    // dump shows what the program draws in between.
    EXPECT_FALSE(std::filesystem::exists(snapshot_folder() / "SNAP0002.BIN"));
    video(0x0200, 0, 0, 0x1800);
    video(0x0942, 0x0070, 1);
    EXPECT_EQ(keyboard(0x1000).ax, 0x011B);
    const std::string second = snapshot("SNAP0002.BIN");
    // Two markers in a row are both handled by the request for the key behind them, with no
    // drawing in between, so the dumps are equal.
    EXPECT_EQ(second, snapshot("SNAP0003.BIN"));
    EXPECT_EQ(second.substr(24 * 160, 2), "B\x70");
    // The length is given because the first byte, column 0, would otherwise end the string.
    EXPECT_EQ(second.substr(4000), std::string("\x00\x18", 2));
    EXPECT_FALSE(std::filesystem::exists(snapshot_folder() / "SNAPEND.BIN"));

    // Used up: the first request leaves END.BIN, as the feeder does.
    EXPECT_TRUE(keyboard(0x1100).zero_flag);
    EXPECT_EQ(snapshot("SNAPEND.BIN"), "");
    EXPECT_THROW(keyboard(0x0000), sim::OutOfKeys);
    EXPECT_FALSE(std::filesystem::exists(snapshot_folder() / "SNAP0004.BIN"));
}

TEST_F(SimKeyboard, ScriptDumpsTheScreenTheModeByteNames)
{
    sim::set_display(Display::hercules);
    // A different letter in each text window tells which of the two a dump was made from.
    sim::memory()[0xB0000] = 'H';
    sim::memory()[0xB8000] = 'C';
    sim::start_key_script({sim::snapshot_marker, 0x3B00, sim::snapshot_marker, 0x3C00}, prefix());
    EXPECT_EQ(keyboard(0x0000).ax, 0x3B00);
    EXPECT_EQ(snapshot("SNAP0001.BIN")[0], 'H');
    // The feeder goes by 0040:0049, whatever mode the card is in.
    sim::memory()[0x449] = 3;
    EXPECT_EQ(keyboard(0x0000).ax, 0x3C00);
    EXPECT_EQ(snapshot("SNAP0002.BIN")[0], 'C');
}

// Uses no fixture and needs no drives, so it resets the sim itself to start without entries.
TEST(SimEntries, FarCallRunsTheBehaviourPlacedThere)
{
    sim::reset();
    const FarPtr read_at{0x0FF8, 0x3000};
    const FarPtr peek_at{0x0FFC, 0x3000};
    sim::place_entry(read_at, [] { return platform::FarCallResult{0x1C0D, false}; });
    sim::place_entry(peek_at, [] { return platform::FarCallResult{0x0000, true}; });
    platform::FarCallResult got = platform::far_call(read_at);
    EXPECT_EQ(got.ax, 0x1C0D);
    EXPECT_FALSE(got.zero_flag);
    got = platform::far_call(peek_at);
    EXPECT_TRUE(got.zero_flag);
    platform::far_call(peek_at);
    EXPECT_EQ(sim::entry_calls(read_at), 1u);
    EXPECT_EQ(sim::entry_calls(peek_at), 2u);

    // A new behaviour at the same entry replaces the old one.
    sim::place_entry(read_at, [] { return platform::FarCallResult{0x011B, false}; });
    EXPECT_EQ(platform::far_call(read_at).ax, 0x011B);
    // The count belongs to the address and goes on when the behaviour is replaced.
    EXPECT_EQ(sim::entry_calls(read_at), 2u);
    // The same offset in another segment is a different entry, and one that was not called counts
    // 0.
    EXPECT_EQ(sim::entry_calls(FarPtr{0x0FF8, 0x3001}), 0u);

    sim::reset();
    EXPECT_EQ(sim::entry_calls(read_at), 0u);
    // The reset removes the behaviours along with the counts, so calling the old address ends the
    // process, which the death test catches in a child.
    EXPECT_DEATH(platform::far_call(read_at), "far call into an entry the sim does not know");
}

}  // namespace
