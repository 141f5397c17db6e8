#include "screen/video.h"

#include "platform/platform.h"
#include "screen/state.h"

namespace screen {

namespace {

using platform::BiosRegisters;
using platform::FarPtr;

constexpr uint16_t bios_data = 0x0040;
constexpr uint16_t ega_control = 0x0087;
constexpr uint8_t ega_inactive = 0x08;
constexpr uint8_t cursor_emulation_off = 0x01;

uint16_t video_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    BiosRegisters r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    platform::bios_video(r);
    return r.ax;
}

}  // namespace

void init_video()
{
    screen_segment = mono_segment;
    normal_cursor_shape = mono_cursor_shape;
    const uint8_t mode = get_video_mode();
    // Mode 7 is monochrome text and keeps the defaults; any other mode ends up as 80-column colour
    // text, mode 3.
    if (mode != 7) {
        screen_segment = 0xB800;
        normal_cursor_shape = 0x0607;
        if (mode != 3) {
            set_video_mode(3);
        }
    }
    BiosRegisters ega;
    ega.ax = 0x1200;
    ega.bx = 0x0010;
    // A BIOS without this EGA call leaves CX alone, so a value other than 0 afterwards shows that
    // an EGA or later answered.
    ega.cx = 0;
    platform::bios_video(ega);
    const FarPtr control{ega_control, bios_data};
    if (ega.cx != 0 && (platform::far_read8(control) & ega_inactive) == 0) {
        BiosRegisters font;
        font.ax = 0x1130;
        platform::bios_video(font);
        // DL returns the last row's number: 24 on a 25-line screen clears the emulation bit below,
        // 42 or 49 sets it.
        const uint8_t last_row = static_cast<uint8_t>(font.dx & 0xFF);
        uint8_t bits = static_cast<uint8_t>(platform::far_read8(control) & ~cursor_emulation_off);
        if (last_row > 41) {
            bits |= cursor_emulation_off;
        }
        platform::far_write8(control, bits);
    }
    // A multitasker answers with its own buffer's segment in ES; otherwise ES comes back
    // unchanged. The segment must therefore be settled before this call.
    BiosRegisters multitasker;
    multitasker.ax = 0xFE00;
    multitasker.es = screen_segment;
    platform::bios_video(multitasker);
    screen_segment = multitasker.es;
}

void set_video_mode(uint8_t mode)
{
    video_call(mode);
}

uint8_t get_video_mode()
{
    // AH holds the column count, so only the low byte is the mode.
    return static_cast<uint8_t>(video_call(0x0F00) & 0xFF);
}

void set_cursor_shape(uint16_t shape)
{
    video_call(0x0100, 0, shape);
}

void set_cursor_pos(uint8_t row, uint8_t col)
{
    video_call(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | col));
}

uint16_t get_cursor_pos()
{
    BiosRegisters r;
    r.ax = 0x0300;
    platform::bios_video(r);
    return r.dx;
}

// The BIOS writes at its cursor and does not move it, so callers set the position first.
void write_char_attr(uint8_t character, uint8_t attribute, uint16_t count)
{
    video_call(static_cast<uint16_t>(0x0900 | character), attribute, count);
}

void scroll_window_up(uint8_t lines, uint8_t attribute, const Rect& area)
{
    video_call(static_cast<uint16_t>(0x0600 | lines), static_cast<uint16_t>(attribute << 8),
               static_cast<uint16_t>(area.top << 8 | area.left), static_cast<uint16_t>(area.bottom << 8 | area.right));
}

}  // namespace screen
