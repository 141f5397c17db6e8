// The simulated PC's video BIOS (INT 10h) in the text modes, answering as
// DOSBox 0.74 does on its svga_s3 and hercules machines: the same BIOS data
// area bytes, the same cells written, the same cursor registers programmed.
#include <stdint.h>

#include <array>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using platform::BiosRegisters;

// BIOS data area offsets (segment 40h).
constexpr uint16_t bda_equipment = 0x10;
constexpr uint16_t bda_mode = 0x49;
constexpr uint16_t bda_columns = 0x4A;      // word
constexpr uint16_t bda_page_size = 0x4C;    // word
constexpr uint16_t bda_page_start = 0x4E;   // word
constexpr uint16_t bda_cursors = 0x50;      // a column byte and a row byte for each of 8 pages
constexpr uint16_t bda_cursor_type = 0x60;  // word: start line high, end line low
constexpr uint16_t bda_page = 0x62;
constexpr uint16_t bda_crtc_port = 0x63;  // word
constexpr uint16_t bda_last_row = 0x84;
constexpr uint16_t bda_char_height = 0x85;  // word
constexpr uint16_t bda_ega_control = 0x87;
constexpr uint16_t bda_ega_switches = 0x88;

constexpr uint8_t control_no_clear = 0x80;
constexpr uint8_t control_ega_inactive = 0x08;
constexpr uint8_t control_emulation_off = 0x01;

// A text mode maps 32 KB of video memory at its segment.
constexpr uint32_t video_window = 0x8000;
constexpr uint16_t blank_cell = 0x0720;

struct TextMode {
    uint8_t number = 0;
    uint8_t columns = 0;
    uint16_t page_size = 0;
    uint16_t segment = 0;
};

constexpr std::array<TextMode, 5> text_modes = {{
    {0x00, 40, 0x0800, 0xB800},
    {0x01, 40, 0x0800, 0xB800},
    {0x02, 80, 0x1000, 0xB800},
    {0x03, 80, 0x1000, 0xB800},
    {0x07, 80, 0x1000, 0xB000},
}};

// Functions DOSBox answers that the sim leaves out: a call to one of them
// would make the two builds part ways without a sign, so it stops the run.
// The VGA-only ones do nothing on DOSBox's Hercules machine.
constexpr std::array<uint8_t, 17> unmodelled_everywhere = {
    0x04, 0x05, 0x07, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x13, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xFA,
};
constexpr std::array<uint8_t, 5> unmodelled_on_vga = {0x10, 0x1A, 0x1B, 0x1C, 0x4F};

struct Video {
    sim::Display display = sim::Display::vga;
    TextMode mode = text_modes[3];
    uint8_t char_height = 16;  // of the scan lines the card was set up for
    uint16_t multitasker_segment = 0;
    uint16_t cursor_position = 0;  // as the CRTC shows it
    uint16_t cursor_shape = 0;     // CRTC registers 0Ah and 0Bh
    std::array<unsigned, 256> calls{};
};

Video& video()
{
    static Video instance;
    return instance;
}

uint8_t* bda()
{
    return sim::memory() + 0x400;
}

uint8_t bda8(uint16_t offset)
{
    return bda()[offset];
}

uint16_t bda16(uint16_t offset)
{
    return static_cast<uint16_t>(bda()[offset] | bda()[offset + 1] << 8);
}

void set_bda8(uint16_t offset, uint8_t value)
{
    bda()[offset] = value;
}

void set_bda16(uint16_t offset, uint16_t value)
{
    bda()[offset] = static_cast<uint8_t>(value & 0xFF);
    bda()[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint8_t high(uint16_t word)
{
    return static_cast<uint8_t>(word >> 8);
}

uint8_t low(uint16_t word)
{
    return static_cast<uint8_t>(word & 0xFF);
}

uint16_t with_high(uint16_t word, uint8_t value)
{
    return static_cast<uint16_t>((word & 0x00FF) | value << 8);
}

uint16_t with_low(uint16_t word, uint8_t value)
{
    return static_cast<uint16_t>((word & 0xFF00) | value);
}

uint32_t window_start()
{
    return uint32_t{video().mode.segment} * 16;
}

// DOSBox maps only the mode's 32 KB window: writes beyond it are lost.
void write_text_byte(uint32_t linear, uint8_t value)
{
    if (linear >= window_start() && linear < window_start() + video_window) {
        sim::memory()[linear] = value;
    }
}

// Beyond the window DOSBox reads its ROM or open bus, which the sim does not
// hold; only a scroll by more lines than the window has reaches there.
uint8_t read_text_byte(uint32_t linear)
{
    return linear < 0x100000 ? sim::memory()[linear] : 0;
}

// What the BIOS programs into the CRTC for a requested shape. With the
// EGA/VGA active and cursor emulation on, a shape meant for an 8-line CGA
// cell is stretched over the character height, as DOSBox's BIOS does it.
uint16_t hardware_shape(uint8_t first, uint8_t last)
{
    const uint8_t control = bda8(bda_ega_control);
    if ((control & control_ega_inactive) != 0) {
        return static_cast<uint16_t>(first << 8 | last);
    }
    // Start lines 20h-3Fh hide a CGA cursor; the BIOS hides it its own way.
    if ((first & 0x60) == 0x20) {
        return 0x1E00;
    }
    if ((control & control_emulation_off) != 0 || (first & 0xE0) != 0 || (last & 0xE0) != 0) {
        return static_cast<uint16_t>(first << 8 | last);
    }
    // The tests and the arithmetic are DOSBox's own, odd as some of them read.
    const uint8_t bottom = static_cast<uint8_t>(bda8(bda_char_height) - 1);
    if (last < first) {
        if (last != 0) {
            first = last;
            last = bottom;
        }
    } else if ((first | last) >= bottom || last != bottom - 1 || first != bottom) {
        if (last > 3) {
            if (first + 2 < last) {
                if (first > 2) {
                    first = static_cast<uint8_t>((bottom + 1) / 2);
                }
                last = bottom;
            } else {
                first = static_cast<uint8_t>(first - last + bottom);
                last = bottom;
                if (bottom > 0x0C) {
                    --first;
                    --last;
                }
            }
        }
    }
    return static_cast<uint16_t>(first << 8 | last);
}

void set_cursor_shape(uint8_t first, uint8_t last)
{
    set_bda16(bda_cursor_type, static_cast<uint16_t>(first << 8 | last));
    video().cursor_shape = hardware_shape(first, last);
}

void set_cursor_position(uint8_t row, uint8_t col, uint8_t page)
{
    const uint16_t slot = static_cast<uint16_t>(bda_cursors + page * 2);
    set_bda8(slot, col);
    set_bda8(static_cast<uint16_t>(slot + 1), row);
    if (page != bda8(bda_page)) {
        return;
    }
    // The CRTC holds a cell address; rows and columns come back from it.
    const uint16_t address = static_cast<uint16_t>(bda16(bda_columns) * row + col);
    const uint8_t columns = video().mode.columns;
    video().cursor_position = static_cast<uint16_t>((address / columns) << 8 | address % columns);
}

const TextMode& text_mode(uint8_t number)
{
    for (const TextMode& mode : text_modes) {
        if (mode.number == number) {
            return mode;
        }
    }
    sim::detail::fault("a video mode the sim does not model (text modes 0-3 and 7 only)");
}

// INT 10h 00h as DOSBox's BIOS finishes it; the Hercules card knows mode 7 only.
void set_mode(uint8_t number, bool clear)
{
    Video& v = video();
    v.mode = text_mode(v.display == sim::Display::hercules ? 7 : number);
    if (clear) {
        for (uint32_t at = 0; at < video_window; at += 2) {
            write_text_byte(window_start() + at, low(blank_cell));
            write_text_byte(window_start() + at + 1, high(blank_cell));
        }
    }
    set_bda8(bda_mode, v.mode.number);
    set_bda16(bda_columns, v.mode.columns);
    set_bda16(bda_page_size, v.mode.page_size);
    set_bda16(bda_crtc_port, v.mode.number == 7 ? 0x3B4 : 0x3D4);
    set_bda8(bda_last_row, 24);
    set_bda16(bda_char_height, v.char_height);
    set_bda8(bda_ega_control, static_cast<uint8_t>(0x60 | (clear ? 0 : control_no_clear)));
    set_bda8(bda_ega_switches, 0x09);
    set_cursor_shape(0x06, 0x07);
    set_bda16(bda_page_start, 0);
    set_bda8(bda_page, 0);
    for (uint8_t page = 0; page < 8; ++page) {
        set_cursor_position(0, 0, page);
    }
}

void copy_row(uint8_t left, uint8_t right, uint8_t from, uint8_t to, uint32_t base)
{
    const uint32_t columns = video().mode.columns;
    const uint32_t source = base + (from * columns + left) * 2;
    const uint32_t destination = base + (to * columns + left) * 2;
    const uint32_t bytes = static_cast<uint32_t>(right - left) * 2;
    for (uint32_t i = 0; i < bytes; ++i) {
        write_text_byte(destination + i, read_text_byte(source + i));
    }
}

void fill_row(uint8_t left, uint8_t right, uint8_t row, uint32_t base, uint8_t attribute)
{
    const uint32_t columns = video().mode.columns;
    const uint32_t at = base + (row * columns + left) * 2;
    for (int i = 0; i < right - left; ++i) {
        write_text_byte(at + static_cast<uint32_t>(i) * 2, ' ');
        write_text_byte(at + static_cast<uint32_t>(i) * 2 + 1, attribute);
    }
}

// DOSBox's scroll, byte arithmetic and all: a count larger than the window
// wraps its row numbers round 256 and drags memory from outside the window
// in, and that is what a program that asks for it sees.
void scroll(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, int8_t lines, uint8_t attribute)
{
    const unsigned rows = bda8(bda_last_row) + 1u;
    const unsigned columns = bda16(bda_columns);
    if (top > bottom || left > right) {
        return;
    }
    if (bottom >= rows) {
        bottom = static_cast<uint8_t>(rows - 1);
    }
    if (right >= columns) {
        right = static_cast<uint8_t>(columns - 1);
    }
    ++right;
    if (right <= left && lines != 0) {
        // DOSBox would copy a row of some 4 GB here.
        sim::detail::fault("a scroll whose left column is right of the screen");
    }
    const uint32_t base = window_start() + uint32_t{bda8(bda_page)} * bda16(bda_page_size);
    if (lines == 0) {
        lines = static_cast<int8_t>(bottom - top + 1);
    } else {
        uint8_t start = 0;
        uint8_t end = 0;
        int step = 0;
        if (lines > 0) {
            start = static_cast<uint8_t>(bottom - lines + 1);
            end = top;
            step = -1;
        } else {
            start = static_cast<uint8_t>(top - lines - 1);
            end = bottom;
            step = 1;
        }
        while (start != end) {
            start = static_cast<uint8_t>(start + step);
            copy_row(left, right, start, static_cast<uint8_t>(start + lines), base);
        }
    }
    uint8_t row = top;
    if (lines < 0) {
        lines = static_cast<int8_t>(-lines);
        row = static_cast<uint8_t>(bottom - lines + 1);
    }
    for (; lines > 0; --lines) {
        fill_row(left, right, row, base, attribute);
        ++row;
    }
}

// INT 10h 09h: the cursor stays; a run goes on along the rows below, past
// the last one too, into the memory beyond the screen.
void write_characters(uint8_t character, uint8_t attribute, uint8_t page, uint16_t count)
{
    const uint16_t slot = static_cast<uint16_t>(bda_cursors + page * 2);
    uint8_t col = bda8(slot);
    uint8_t row = bda8(static_cast<uint16_t>(slot + 1));
    const uint16_t columns = bda16(bda_columns);
    for (; count > 0; --count) {
        const uint16_t address = static_cast<uint16_t>(page * bda16(bda_page_size) + (row * columns + col) * 2);
        write_text_byte(window_start() + address, character);
        write_text_byte(window_start() + address + 1, attribute);
        ++col;
        if (col == columns) {
            col = 0;
            ++row;
        }
    }
}

void font_information(BiosRegisters& r)
{
    if (high(r.bx) != 0) {
        sim::detail::fault("INT 10h 1130h for a font other than INT 1Fh's is not modelled");
    }
    // The font pointer is ES:BP; BiosRegisters carries no BP, so only ES.
    r.es = static_cast<uint16_t>(sim::memory()[0x1F * 4 + 2] | sim::memory()[0x1F * 4 + 3] << 8);
    r.cx = bda16(bda_char_height);
    r.dx = with_low(r.dx, bda8(bda_last_row));
}

void ega_information(BiosRegisters& r)
{
    // BH: a monochrome mode; BL 3: 256 KB; CX: the switch settings.
    const uint8_t switches = bda8(bda_ega_switches);
    r.bx = bda16(bda_crtc_port) == 0x3B4 ? 0x0103 : 0x0003;
    r.cx = static_cast<uint16_t>((switches >> 4) << 8 | (switches & 0x0F));
}

template <size_t N>
bool listed(const std::array<uint8_t, N>& functions, uint8_t function)
{
    for (uint8_t f : functions) {
        if (f == function) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace sim {

namespace detail {

void reset_video()
{
    video() = Video{};
    set_display(Display::vga);
}

}  // namespace detail

void set_display(Display display, uint8_t mode, uint8_t rows)
{
    const bool vga = display == Display::vga;
    if (!vga && ((mode != 0 && mode != 7) || rows != 25)) {
        detail::fault("the Hercules card shows mode 7 with 25 rows only");
    }
    if (rows != 25 && rows != 43 && rows != 50) {
        detail::fault("a VGA text screen has 25, 43 or 50 rows");
    }
    if (mode == 0) {
        mode = vga ? 3 : 7;
    }
    if (rows != 25 && mode != 2 && mode != 3) {
        detail::fault("43 and 50 rows need mode 2 or 3");
    }
    video().display = display;
    video().char_height = vga && rows != 43 ? 16 : 14;
    set_bda16(bda_equipment, static_cast<uint16_t>((bda16(bda_equipment) & ~0x30) | (vga ? 0x20 : 0x30)));
    // DOSBox's INT 1Fh vector: the upper half of its 8x8 font in the video ROM.
    const uint16_t font_offset = vga ? 0x0500 : 0x0403;
    memory()[0x1F * 4] = low(font_offset);
    memory()[0x1F * 4 + 1] = high(font_offset);
    memory()[0x1F * 4 + 2] = 0x00;
    memory()[0x1F * 4 + 3] = 0xC0;
    // 43 rows: the 350-line text mode (8x14 cells), then the 8x8 font, as
    // INT 10h 1201h/30h, 00h and 1112h leave it; 50 rows: the 8x8 font on
    // the 400-line mode. The font load leaves the cursor registers alone.
    set_mode(mode, true);
    if (rows != 25) {
        set_bda8(bda_last_row, static_cast<uint8_t>(rows - 1));
        set_bda8(bda_char_height, 8);
    }
}

void set_multitasker_buffer(uint16_t segment)
{
    video().multitasker_segment = segment;
}

uint16_t cursor_position()
{
    return video().cursor_position;
}

uint16_t cursor_shape()
{
    return video().cursor_shape;
}

uint8_t video_mode()
{
    return video().mode.number;
}

unsigned video_calls(uint8_t function)
{
    return video().calls[function];
}

uint16_t text_segment()
{
    return video().mode.segment;
}

}  // namespace sim

namespace platform {

void bios_video(BiosRegisters& r)
{
    Video& v = video();
    const uint8_t function = high(r.ax);
    ++v.calls[function];
    const bool vga = v.display == sim::Display::vga;
    switch (function) {
    case 0x00:
        set_mode(low(r.ax) & 0x7F, (low(r.ax) & 0x80) == 0);
        break;
    case 0x01:
        set_cursor_shape(high(r.cx), low(r.cx));
        break;
    case 0x02:
        set_cursor_position(high(r.dx), low(r.dx), high(r.bx));
        break;
    case 0x03: {
        const uint16_t slot = static_cast<uint16_t>(bda_cursors + high(r.bx) * 2);
        r.dx = static_cast<uint16_t>(bda8(static_cast<uint16_t>(slot + 1)) << 8 | bda8(slot));
        r.cx = bda16(bda_cursor_type);
        break;
    }
    case 0x06:
        // Scroll up is DOSBox's scroll by -AL lines, in a signed byte.
        scroll(high(r.cx), low(r.cx), high(r.dx), low(r.dx), static_cast<int8_t>(-low(r.ax)), high(r.bx));
        break;
    case 0x09:
        write_characters(low(r.ax), low(r.bx), high(r.bx), r.cx);
        break;
    case 0x0F:
        r.ax = static_cast<uint16_t>(low(bda16(bda_columns)) << 8 |
                                     (bda8(bda_mode) | (bda8(bda_ega_control) & control_no_clear)));
        r.bx = with_high(r.bx, bda8(bda_page));
        break;
    case 0x11:
        if (vga) {
            if (low(r.ax) != 0x30) {
                sim::detail::fault("INT 10h 11h other than 1130h is not modelled");
            }
            font_information(r);
        }
        break;
    case 0x12:
        if (vga) {
            if (low(r.bx) != 0x10) {
                sim::detail::fault("INT 10h 12h other than BL=10h is not modelled");
            }
            ega_information(r);
        }
        break;
    case 0xFE:
        if (v.multitasker_segment != 0) {
            r.es = v.multitasker_segment;
        }
        break;
    default:
        if (listed(unmodelled_everywhere, function) || (vga && listed(unmodelled_on_vga, function))) {
            sim::detail::fault("an INT 10h function that DOSBox answers and the sim does not model");
        }
        break;
    }
}

}  // namespace platform
