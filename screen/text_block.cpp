#include "screen/text_block.h"

#include "screen/state.h"
#include "screen/window.h"
#include "text/text.h"

namespace screen {

namespace {

using platform::far_read8;
using platform::FarPtr;

constexpr uint8_t max_insert_depth = 255;
constexpr uint8_t palette_entries = sizeof(Palette::entry);

// Where each open insert goes on once its text ends.
FarPtr insert_returns[max_insert_depth];

// The state of one render_text.
struct Render {
    uint8_t left = 0;
    uint8_t bottom = 0;
    uint8_t right = 0;
    uint8_t window_attribute = 0;
    uint8_t attribute = 0;
    uint8_t row = 0;
    uint8_t col = 0;
    uint16_t offset = 0;  // of the cell at (row, col)
    FarPtr text;          // the next byte
    uint8_t depth = 0;    // inserts open
    const Palette& palette;
};

uint8_t next_byte(Render& r)
{
    const uint8_t b = far_read8(r.text);
    r.text = r.text.plus(1);
    return b;
}

void put_cell(Render& r, uint8_t c)
{
    platform::far_write16({r.offset, screen_segment}, static_cast<uint16_t>(r.attribute << 8 | c));
    r.offset = static_cast<uint16_t>(r.offset + 2);
}

// Same column, next row; the bottom row is never left.
void feed_line(Render& r)
{
    if (r.row < r.bottom) {
        ++r.row;
    }
    r.offset = cell_offset(r.row, r.col);
}

void return_to_left(Render& r)
{
    r.col = r.left;
    r.offset = cell_offset(r.row, r.col);
}

// Past the right edge the text goes on at the left edge of the next row.
void wrap(Render& r)
{
    if (r.col > r.right) {
        r.col = r.left;
        feed_line(r);
    }
}

// The end of the text, or of the innermost insert; false at the very end.
bool end_of_text(Render& r)
{
    if (r.depth == 0) {
        return false;
    }
    r.text = insert_returns[--r.depth];
    return true;
}

// FF C9 lo hi and FF CA lo hi sl sh: the text goes on at the target;
// FF CB and FF CC first remember where to come back to. An insert nested
// too deep is skipped.
void go_to(Render& r, FarPtr target, uint8_t operand_size, bool insert)
{
    if (insert) {
        if (r.depth == max_insert_depth) {
            r.text = r.text.plus(operand_size);
            return;
        }
        insert_returns[r.depth++] = r.text.plus(operand_size);
    }
    r.text = target;
}

// FF CD lo hi n: at most n bytes of data, every one drawn as it is.
void insert_literal(Render& r)
{
    const FarPtr data{platform::far_read16(r.text), r.text.segment};
    const uint8_t most = far_read8(r.text.plus(2));
    r.text = r.text.plus(3);
    for (uint8_t i = 0; i < most; ++i) {
        const uint8_t c = far_read8(data.plus(i));
        if (c == 0) {
            break;
        }
        put_cell(r, c);
        ++r.col;
        wrap(r);
    }
}

// FF n c: n copies of c, cut at the right edge.
void repeat(Render& r, uint8_t n)
{
    const uint8_t c = next_byte(r);
    const uint8_t room = static_cast<uint8_t>(r.right - r.col + 1);
    const uint8_t count = n < room ? n : room;
    for (uint8_t i = 0; i < count; ++i) {
        put_cell(r, c);
    }
    r.col = static_cast<uint8_t>(r.col + count);
}

// The escapes that go elsewhere in the text return at once; after the
// others the column wraps as after a character.
void run_escape(Render& r, char code)
{
    const uint8_t e = static_cast<uint8_t>(code);
    const uint8_t first_palette = static_cast<uint8_t>(escape::palette_0);
    switch (code) {
    case escape::window_attribute:
        r.attribute = r.window_attribute;
        break;
    case escape::continue_near:
    case escape::insert_near:
        go_to(r, FarPtr{platform::far_read16(r.text), r.text.segment}, 2, code == escape::insert_near);
        return;
    case escape::continue_far:
    case escape::insert_far:
        go_to(r, platform::far_read_pointer(r.text), 4, code == escape::insert_far);
        return;
    case escape::insert_literal:
        insert_literal(r);
        return;
    default:
        if (e >= first_palette && e < first_palette + palette_entries) {
            r.attribute = r.palette.entry[e - first_palette];
        } else {
            repeat(r, e);
        }
        break;
    }
    wrap(r);
}

}  // namespace

Position render_text(const WindowState& area, FarPtr text, const Palette& palette)
{
    const WindowState& a = area;
    // clang-format off
    Render r{a.left,       a.bottom,      a.right, a.attribute, a.attribute, a.cursor_row, a.cursor_col,
             cell_offset(a.cursor_row, a.cursor_col), text, 0, palette};
    // clang-format on
    for (;;) {
        const char c = static_cast<char>(next_byte(r));
        if (c == 0) {
            if (!end_of_text(r)) {
                break;
            }
        } else if (c == control::line_feed) {
            feed_line(r);
        } else if (c == control::carriage_return) {
            return_to_left(r);
        } else if (c == escape::lead) {
            run_escape(r, static_cast<char>(next_byte(r)));
        } else {
            put_cell(r, static_cast<uint8_t>(c));
            ++r.col;
            wrap(r);
        }
    }
    set_cursor_pos(r.row, r.col);
    return Position{r.row, r.col};
}

void print_text(FarPtr text, const Palette& palette)
{
    WindowState& w = window_state;
    const Position end = render_text(w, text, palette);
    w.cursor_row = end.row;
    w.cursor_col = end.col;
}

namespace {

// One character of data at the cursor, then the cursor moves on with the
// renderer's wrap: the window's left edge of the next row, never past the
// bottom row.
void put_literal(uint8_t character)
{
    WindowState& w = window_state;
    platform::far_write16({cell_offset(w.cursor_row, w.cursor_col), screen_segment},
                          static_cast<uint16_t>(w.attribute << 8 | character));
    if (++w.cursor_col > w.right) {
        w.cursor_col = w.left;
        if (w.cursor_row < w.bottom) {
            ++w.cursor_row;
        }
    }
}

}  // namespace

void print_literal(FarPtr text, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t c = far_read8(text.plus(i));
        if (c == 0) {
            break;
        }
        put_literal(c);
    }
    set_cursor_pos(window_state.cursor_row, window_state.cursor_col);
}

void print_end_of(const char* shown, uint16_t most)
{
    static constexpr char cut_mark[] = "...";
    constexpr uint16_t mark_length = sizeof cut_mark - 1;
    uint16_t length = text::length(shown);
    if (length > most) {
        print_literal(platform::far_of(cut_mark), mark_length);
        shown += length - (most - mark_length);
        length = static_cast<uint16_t>(most - mark_length);
    }
    print_literal(platform::far_of_bytes(shown, length), length);
}

void print_blanks(uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        put_literal(' ');
    }
    set_cursor_pos(window_state.cursor_row, window_state.cursor_col);
}

void print_text(const TextBlock& block)
{
    print_text(platform::far_of_bytes(block.text, block.size), *block.spec->palette);
}

bool show_text_block(const TextBlock& block, bool framed)
{
    const WindowSpec& spec = *block.spec;
    if (!open_window(spec, spec.palette->text(), spec.palette->frame())) {
        return false;  // drawn nowhere rather than over the window beneath
    }
    if (framed) {
        draw_frame();
    }
    window_state.attribute = spec.palette->text();
    clear_window();
    print_text(block);
    return true;
}

}  // namespace screen
