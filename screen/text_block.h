// Escape-coded texts drawn straight into the screen buffer, the window specs
// they belong to, and the palettes that colour them.
//
// A text is a NUL-terminated byte string; every byte draws one code page 437
// character in the current attribute, except:
//   00              end of the text, or of an inserted text
//   0A, 0D          line feed (same column), carriage return (window's left)
//   FF C0..FF C7    attribute := palette entry 0..7
//   FF C8           attribute := the window's attribute when drawing began
//   FF C9 lo hi     continue at that offset, in the segment of the current text
//   FF CA lo hi sl sh  continue at that far address
//   FF CB lo hi     insert the text at that offset, then go on after the escape
//   FF CC lo hi sl sh  insert the text at that far address
//   FF CD lo hi n   insert at most n characters of the text at that offset
//                   literally: data such as a name, whose bytes never act
//   FF n c          n copies of c, cut at the window's right edge
// Text wraps by character at the right edge and never scrolls: past the
// bottom row it overwrites the bottom row.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "screen/geometry.h"
#include "screen/state.h"
#include "screen/window.h"

namespace screen {

// A window's outer bounds and the palette it is drawn in: palette_a or
// palette_b, whose colours start-up chooses.
struct WindowSpec : Rect {
    const Palette* palette = nullptr;
};

// A text and the window spec whose bounds and palette it uses.
struct TextBlock {
    const WindowSpec* spec = nullptr;
    const char* text = nullptr;
    uint16_t size = 0;  // bytes of `text`, its NUL included
};

// The two control codes a text acts on.
namespace control {
constexpr char bell = '\a';
constexpr char backspace = '\b';
constexpr char tab = '\t';
constexpr char line_feed = '\n';
constexpr char form_feed = '\f';
constexpr char carriage_return = '\r';
}  // namespace control

namespace escape {
constexpr char lead = '\xFF';
constexpr char palette_0 = '\xC0';  // C0 to C7
constexpr char window_attribute = '\xC8';
constexpr char continue_near = '\xC9';
constexpr char continue_far = '\xCA';
constexpr char insert_near = '\xCB';
constexpr char insert_far = '\xCC';
constexpr char insert_literal = '\xCD';
}  // namespace escape

// Writes FF CD lo hi n at `at`, for a text built at run time: at most
// `most` characters of `data`, which lies in the text's own segment,
// shown literally. Gives the byte after it.
constexpr uint16_t literal_insert_size = 5;
inline char* put_literal_insert(char* at, platform::FarPtr data, uint8_t most)
{
    at[0] = escape::lead;
    at[1] = escape::insert_literal;
    at[2] = static_cast<char>(data.offset & 0xFF);
    at[3] = static_cast<char>(data.offset >> 8);
    at[4] = static_cast<char>(most);
    return at + literal_insert_size;
}

// Draws `text` from the cursor of `area` between its left and right
// columns, never below its bottom row, with `palette` for the palette
// escapes; returns where the next character would go, which is also where
// the hardware cursor is left. The text starts in the area's attribute,
// the window's attribute of FF C8. `area` itself is not changed.
Position render_text(const WindowState& area, platform::FarPtr text, const Palette& palette);

// Draws a text at the current window's cursor and moves the cursor after
// it. The window's attribute is not changed.
void print_text(platform::FarPtr text, const Palette& palette);
void print_text(const TextBlock& block);

// Draws at most `count` characters of `text` (fewer at a NUL) at the
// current window's cursor, every byte as its code page 437 character: no
// escape, no control code acts. For data (names, commands, file names)
// that must never take the display over. Wraps like print_text.
void print_literal(platform::FarPtr text, uint16_t count);
// The NUL-terminated `shown` as print_literal draws it, in at most `most`
// cells (more than 3): a longer one keeps its end behind "...", as the end
// of a path or a pattern says most.
void print_end_of(const char* shown, uint16_t most);
// `count` blanks from the cursor on, wrapping the same way.
void print_blanks(uint16_t count);

// Opens the block's window (framed when asked), blank in palette entry 0,
// and draws the text. The window stays open for the caller to close. When
// it cannot open, nothing is drawn and the result is false.
[[nodiscard]] bool show_text_block(const TextBlock& block, bool framed);

// A TextBlock over a character array, its size taken from the array.
template <uint16_t N>
constexpr TextBlock text_block(const WindowSpec& spec, const char (&text)[N])
{
    return TextBlock{&spec, text, N};
}

// A text joined from pieces at compile time, so that a piece several texts
// share is written once.
template <uint16_t N>
struct JoinedText {
    char text[N] = {};
};

template <uint16_t... Sizes>
constexpr JoinedText<(Sizes + ...) - sizeof...(Sizes) + 1> join_text(const char (&... pieces)[Sizes])
{
    JoinedText<(Sizes + ...) - sizeof...(Sizes) + 1> joined;
    uint16_t at = 0;
    const auto append = [&](const auto& piece) {
        for (uint16_t i = 0; i + 1u < sizeof(piece); ++i) {
            joined.text[at++] = piece[i];
        }
    };
    (append(pieces), ...);
    return joined;
}

}  // namespace screen
