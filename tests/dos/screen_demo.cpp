#include "tests/dos/screen_demo.h"

#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "process/process.h"
#include "screen/dos_error.h"
#include "screen/teletype.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "text/text.h"

namespace {

using screen::window_state;

constexpr screen::WindowSpec demo_spec{{3, 44, 14, 78}, &screen::palette_b};

inline constexpr char tty_text[] = "Teletype: wraps at the right edge.\tTAB\x07 BEL\x08X\r\nLF and CR. ";
inline constexpr char inserted[] = "[inserted \xFF\xC2text\xFF\xC8]";
inline constexpr char continued[] = "<continued>";
inline constexpr char last_line[] = "\r\nEnd";

// Built at run time: the escapes that refer to other texts carry their
// addresses, which only the running program knows.
char escapes_text[160];

void wait_for_key()
{
    keyboard::read_key();
}

void put(char*& at, const char* text)
{
    const uint16_t n = text::length(text);
    memcpy(at, text, n);
    at += n;
}

void put_word(char*& at, uint16_t word)
{
    *at++ = static_cast<char>(word & 0xFF);
    *at++ = static_cast<char>(word >> 8);
}

// Every escape once: palette entries, the window's attribute, a repeat, a
// rule cut at the edge, a near and a far insert, and a continue inside an
// insert that ends only the inserted text.
void build_escapes_text()
{
    static char continuing_insert[32];
    char* c = continuing_insert;
    put(c, "(ins ");
    *c++ = screen::escape::lead;
    *c++ = screen::escape::continue_near;
    put_word(c, platform::far_of(continued).offset);
    *c = 0;

    char* at = escapes_text;
    const char attributes[] = {'\xFF', '\xC1', 'A', '\xFF', '\xC2', 'B', '\xFF', '\xC3', 'C', '\xFF', '\xC8', 'D', 0};
    put(at, attributes);
    put(at, " \xFF\x05*\r\n\xFF\xC7\xFF\xFF\xC4\xFF\xC0");
    *at++ = screen::escape::lead;
    *at++ = screen::escape::insert_near;
    put_word(at, platform::far_of(inserted).offset);
    *at++ = screen::escape::lead;
    *at++ = screen::escape::insert_far;
    const platform::FarPtr far_insert = platform::far_of(continuing_insert);
    put_word(at, far_insert.offset);
    put_word(at, far_insert.segment);
    *at++ = screen::escape::lead;  // a repeat of nothing: draws nothing, eats the Z
    *at++ = 0;
    put(at, "Zok");
    *at++ = screen::escape::lead;
    *at++ = screen::escape::continue_near;
    put_word(at, platform::far_of(last_line).offset);
    put(at, "never drawn");
    *at = 0;
}

}  // namespace

void screen_demo()
{
    process::psp_segment = platform::entry_psp_segment();
    // Memory beyond the program goes back to DOS, as BRINDEXT.COM gives it,
    // so that windows have somewhere to save what they cover.
    if (!platform::dos_resize(process::psp_segment, platform::program_paragraphs()).ok()) {
        platform::dos_terminate(3);
        return;
    }
    screen::init_video();
    if (screen::screen_segment == 0xB000) {
        screen::palette_a = screen::mono_palette_a;
        screen::palette_b = screen::mono_palette_b;
    }
    const screen::WindowMark start = screen::window_mark();

    // A background, and a framed window written through the teletype. The
    // demo has memory to spare: a window that failed to open would show in
    // the screens its scenario compares.
    static_cast<void>(screen::open_window({0, 0, 24, 79}, screen::palette_a.text(), screen::palette_a.text()));
    static_cast<void>(screen::open_window({2, 2, 9, 40}, 0x1F, 0x1B));
    screen::draw_frame();
    window_state.cursor_row = window_state.top;
    window_state.cursor_col = window_state.left;
    for (const char* p = tty_text; *p != 0; ++p) {
        screen::tty_putc(static_cast<uint8_t>(*p));
    }
    wait_for_key();

    // Past the bottom row the window scrolls.
    for (int line = 0; line < 7; ++line) {
        screen::tty_out(static_cast<uint8_t>('0' + line));
        screen::tty_out('\r');
        screen::tty_out('\n');
    }
    screen::tty_out('\x08');
    wait_for_key();

    // A text block with every escape, beside it.
    build_escapes_text();
    screen::TextBlock block{&demo_spec, escapes_text, sizeof(escapes_text)};
    static_cast<void>(screen::show_text_block(block, true));
    wait_for_key();

    // Bars over two windows' cells.
    screen::paint_bar(5, 46, 40, screen::palette_b.bar(), screen::window_state.right);
    screen::paint_attributes(20, 70, 20, 0x4F);
    wait_for_key();

    // The error box over everything, and the screen after it.
    screen::show_dos_error(9);
    wait_for_key();

    // A window one row high: filling its last cell blanks it.
    static_cast<void>(screen::open_window({18, 10, 18, 19}, 0x2F, 0x2F));
    for (const char* p = "0123456789"; *p != 0; ++p) {
        screen::tty_out(static_cast<uint8_t>(*p));
    }
    screen::tty_out('!');
    wait_for_key();

    // Closing restores each layer.
    screen::close_window();
    screen::close_window();
    wait_for_key();
    screen::close_windows_to(start);
    wait_for_key();
    platform::dos_terminate(0);
}
