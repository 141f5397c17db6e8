#include "screen/text_block.h"

#include "screen/window.h"

namespace screen {

Palette palette_a = colour_palette_a;
Palette palette_b = colour_palette_b;

namespace {

using platform::FarPtr;
using platform::far_read8;

constexpr uint8_t max_insert_depth = 255;

// Where each open insert goes on once its text ends.
FarPtr insert_returns[max_insert_depth];

}  // namespace

Position render_text(uint8_t, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute, uint8_t row,
                     uint8_t col, FarPtr text, const Palette& palette)
{
    uint8_t depth = 0;
    uint8_t current = attribute;
    uint16_t offset = cell_offset(row, col);
    const auto line_step = [&] {
        if (row < bottom) {
            ++row;
        }
        offset = cell_offset(row, col);
    };
    for (;;) {
        const uint8_t b = far_read8(text);
        text = text.plus(1);
        if (b == 0x00) {
            if (depth == 0) {
                break;
            }
            text = insert_returns[--depth];
            continue;
        }
        if (b == 0x0A) {
            line_step();
            continue;
        }
        if (b == 0x0D) {
            col = left;
            offset = cell_offset(row, col);
            continue;
        }
        if (b == 0xFF) {
            const uint8_t e = far_read8(text);
            text = text.plus(1);
            if (e >= 0xC0 && e <= 0xC7) {
                current = palette.entry[e - 0xC0];
            } else if (e == 0xC8) {
                current = attribute;
            } else if (e == 0xC9 || e == 0xCB) {
                const FarPtr target{platform::far_read16(text), text.segment};
                if (e == 0xCB) {
                    if (depth == max_insert_depth) {
                        text = text.plus(2);  // too deep: the insert is skipped
                        continue;
                    }
                    insert_returns[depth++] = text.plus(2);
                }
                text = target;
                continue;
            } else if (e == 0xCD) {
                const FarPtr data{platform::far_read16(text), text.segment};
                const uint8_t most = far_read8(text.plus(2));
                text = text.plus(3);
                for (uint8_t i = 0; i < most; ++i) {
                    const uint8_t c = far_read8(data.plus(i));
                    if (c == 0) {
                        break;
                    }
                    platform::far_write16({offset, screen_segment}, static_cast<uint16_t>(current << 8 | c));
                    offset = static_cast<uint16_t>(offset + 2);
                    if (++col > right) {
                        col = left;
                        line_step();
                    }
                }
                continue;
            } else if (e == 0xCA || e == 0xCC) {
                const FarPtr target = platform::far_read_pointer(text);
                if (e == 0xCC) {
                    if (depth == max_insert_depth) {
                        text = text.plus(4);
                        continue;
                    }
                    insert_returns[depth++] = text.plus(4);
                }
                text = target;
                continue;
            } else {
                const uint8_t c = far_read8(text);
                text = text.plus(1);
                const uint8_t room = static_cast<uint8_t>(right - col + 1);
                const uint8_t n = e < room ? e : room;
                for (uint8_t i = 0; i < n; ++i) {
                    platform::far_write16({offset, screen_segment}, static_cast<uint16_t>(current << 8 | c));
                    offset = static_cast<uint16_t>(offset + 2);
                }
                col = static_cast<uint8_t>(col + n);
            }
        } else {
            platform::far_write16({offset, screen_segment}, static_cast<uint16_t>(current << 8 | b));
            offset = static_cast<uint16_t>(offset + 2);
            ++col;
        }
        if (col > right) {
            col = left;
            line_step();
        }
    }
    set_cursor_pos(row, col);
    return Position{row, col};
}

void print_text(FarPtr text, const Palette& palette)
{
    WindowState& w = window_state;
    const Position end =
        render_text(w.top, w.left, w.bottom, w.right, w.attribute, w.cursor_row, w.cursor_col, text, palette);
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

void print_blanks(uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i) {
        put_literal(' ');
    }
    set_cursor_pos(window_state.cursor_row, window_state.cursor_col);
}

void print_text(const TextBlock& block)
{
    print_text(platform::far_of_bytes(block.text, block.size), block.spec->palette);
}

bool show_text_block(const TextBlock& block, bool framed)
{
    const WindowSpec& spec = *block.spec;
    if (!open_window(spec.top, spec.left, spec.bottom, spec.right, spec.palette.entry[0], spec.palette.entry[7])) {
        return false;  // drawn nowhere rather than over the window beneath
    }
    if (framed) {
        draw_frame();
    }
    window_state.attribute = spec.palette.entry[0];
    clear_window();
    print_text(block);
    return true;
}

}  // namespace screen
