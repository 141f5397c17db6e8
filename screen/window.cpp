#include "screen/window.h"

#include "screen/dos_error.h"
#include "screen/state.h"

namespace screen {

namespace {

using platform::FarPtr;

// The fixed 32-byte head of a window's save block; its cells follow.
struct SavedWindow {
    FarPtr previous;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t row_skip = 0;
    uint16_t screen_offset = 0;
    // The window that was current before this one opened.
    Rect area;
    uint8_t attribute = 0;
    Position cursor;
    uint16_t bios_cursor = 0;
    uint8_t frame_attribute = 0;
    uint8_t depth = 0;  // windows open below this one
    uint8_t unused[8] = {};
};
// cells_of finds the saved cells by this size, so a field added to the head has to come out of the
// unused bytes.
static_assert(sizeof(SavedWindow) == 32);

// The head being written or read: set whole before it is read, so it
// needs no reset.
SavedWindow scratch;

FarPtr cells_of(FarPtr block)
{
    return block.plus(sizeof(SavedWindow));
}

// Copies the window's rows between the screen and its save block.
void copy_rows(FarPtr block, bool to_screen)
{
    // The geometry comes from scratch, not from the block, so the caller must have the block's
    // head in scratch already.
    FarPtr saved = cells_of(block);
    FarPtr on_screen{scratch.screen_offset, screen_segment};
    const uint16_t row_bytes = static_cast<uint16_t>(scratch.width * 2);
    for (uint16_t row = 0; row < scratch.height; ++row) {
        if (to_screen) {
            platform::far_copy(on_screen, saved, row_bytes);
        } else {
            platform::far_copy(saved, on_screen, row_bytes);
        }
        saved = saved.plus(row_bytes);
        // A window 40 columns wide copies 80 bytes and skips 80, which makes the 160 bytes of a
        // screen row.
        on_screen = on_screen.plus(static_cast<uint16_t>(row_bytes + scratch.row_skip));
    }
}

// Moves the hardware cursor and leaves it at the first cell drawn; draw_frame puts it back at the
// end.
void draw_at(uint8_t row, uint8_t col, uint8_t character, uint16_t count)
{
    set_cursor_pos(row, col);
    write_char_attr(character, window_state.frame_attribute, count);
}

}  // namespace

bool open_window(const Rect& area, uint8_t attribute, uint8_t frame_attribute)
{
    const uint8_t top = area.top;
    const uint8_t left = area.left;
    const uint8_t bottom = area.bottom;
    const uint8_t right = area.right;
    if (top > bottom || left > right || right >= screen_columns || bottom >= screen_rows_max) {
        return false;
    }
    const uint16_t width = static_cast<uint16_t>(right - left + 1);
    const uint16_t height = static_cast<uint16_t>(bottom - top + 1);
    const FarPtr block = alloc_block(uint32_t{width} * height * 2 + sizeof(SavedWindow));
    if (block.is_null()) {
        return false;
    }
    scratch.previous = state.window_stack;
    scratch.width = width;
    scratch.height = height;
    scratch.row_skip = static_cast<uint16_t>((screen_columns - width) * 2);
    scratch.screen_offset = cell_offset(top, left);
    scratch.area = window_state.area();
    scratch.attribute = window_state.attribute;
    scratch.cursor = window_state.cursor();
    scratch.bios_cursor = get_cursor_pos();
    scratch.frame_attribute = window_state.frame_attribute;
    scratch.depth = state.window_depth;
    platform::far_copy(block, platform::far_of(scratch), sizeof(SavedWindow));
    copy_rows(block, false);
    state.window_stack = block;
    state.window_depth = static_cast<uint8_t>(scratch.depth + 1);
    window_state = window_over(area, Position{top, left}, attribute, frame_attribute);
    clear_window();
    return true;
}

void close_window()
{
    if (state.window_stack.is_null()) {
        state.window_depth = 0;
        return;
    }
    const FarPtr block = state.window_stack;
    platform::far_copy(platform::far_of(scratch), block, sizeof(SavedWindow));
    state.window_stack = scratch.previous;
    state.window_depth = scratch.depth;
    window_state = window_over(scratch.area, scratch.cursor, scratch.attribute, scratch.frame_attribute);
    copy_rows(block, true);
    free_block(block);
    set_cursor_pos(static_cast<uint8_t>(scratch.bios_cursor >> 8), static_cast<uint8_t>(scratch.bios_cursor & 0xFF));
}

void draw_frame()
{
    WindowState& w = window_state;
    if (w.bottom - w.top < 1 || w.right - w.left < 1) {
        return;
    }
    const uint16_t cursor = get_cursor_pos();
    draw_at(w.top, w.left, frame_glyph::top_left, 1);
    draw_at(w.bottom, w.left, frame_glyph::bottom_left, 1);
    draw_at(w.bottom, w.right, frame_glyph::bottom_right, 1);
    draw_at(w.top, w.right, frame_glyph::top_right, 1);
    const uint16_t edge = static_cast<uint16_t>(w.right - w.left - 1);
    if (edge != 0) {
        draw_at(w.top, static_cast<uint8_t>(w.left + 1), frame_glyph::top_edge, edge);
        draw_at(w.bottom, static_cast<uint8_t>(w.left + 1), frame_glyph::bottom_edge, edge);
    }
    const int inner_rows = w.bottom - w.top - 1;
    if (inner_rows >= 1 && inner_rows <= 41) {
        for (uint8_t row = static_cast<uint8_t>(w.top + 1); row < w.bottom; ++row) {
            draw_at(row, w.left, frame_glyph::side, 1);
            draw_at(row, w.right, frame_glyph::side, 1);
        }
    }
    set_cursor_pos(static_cast<uint8_t>(cursor >> 8), static_cast<uint8_t>(cursor & 0xFF));
    w.set_area(inside(w.area()));
}

void clear_window()
{
    WindowState& w = window_state;
    // Zero lines makes the BIOS blank the whole area in the window's attribute.
    scroll_window_up(0, w.attribute, w.area());
    w.cursor_row = w.top;
    w.cursor_col = w.left;
    set_cursor_pos(w.cursor_row, w.cursor_col);
}

WindowMark window_mark()
{
    return WindowMark{state.window_depth};
}

// At most one close per window the depth counts: whatever a damaged record
// says, this ends.
void close_windows_to(WindowMark mark)
{
    for (uint8_t depth = state.window_depth; depth > mark.depth; --depth) {
        close_window();
    }
}

FarPtr alloc_block(uint32_t size)
{
    // DOS allocates in 16-byte paragraphs, rounded up here: 832 bytes take 52, and 833 take 53.
    const auto paragraphs = static_cast<uint16_t>((size + 15) / 16);
    const platform::DosResult result = platform::dos_allocate(paragraphs);
    if (!result.ok()) {
        show_dos_error(static_cast<uint8_t>(result.error & 0xFF));
        return FarPtr{};
    }
    return FarPtr{0, result.value};
}

// Only the segment counts, so the pointer must be one that alloc_block gave, not one advanced into
// the block.
void free_block(FarPtr block)
{
    platform::dos_free(block.segment);
}

}  // namespace screen
