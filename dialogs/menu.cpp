/*
 * Runs a menu as two nested loops: the inner one reads keys until one chooses an item or carries
 * character 0, the outer one repaints the bar and acts on the latter kind. The bar's place is held
 * in a Highlight, whose previous entry tells move_highlight what to paint back to normal. Items
 * count from 0 throughout and become 1-based only in the returned value. paint_entry and
 * follow_neighbour take all they need from their arguments and the current window, so forms can
 * share them.
 */
#include "dialogs/menu.h"

#include "dialogs/line_editor.h"
#include "screen/teletype.h"
#include "screen/window.h"

namespace dialogs {

namespace {

using screen::window_state;

void move_highlight(const MenuSpec& menu, Highlight& bar, uint8_t normal, uint8_t highlight)
{
    const screen::WindowSpec& spec = *menu.text_block->spec;
    const MenuItem& previous = menu.items[bar.previous];
    const MenuItem& current = menu.items[bar.current];
    // The old bar goes first: on the first pass, and after a command, previous equals current, and
    // the highlight must be painted last to remain.
    paint_entry(static_cast<uint8_t>(spec.top + previous.row), static_cast<uint8_t>(spec.left + previous.column),
                previous.width, 0, normal);
    paint_entry(static_cast<uint8_t>(spec.top + current.row), static_cast<uint8_t>(spec.left + current.column),
                current.width, 0, highlight);
    bar.previous = bar.current;
}

// The item chosen by `character`, counted from 0, or item_count for none.
uint8_t hot_item(const MenuSpec& menu, uint8_t character)
{
    uint8_t i = 0;
    while (i < menu.item_count && menu.items[i].hot_key != character) {
        ++i;
    }
    return i;
}

}  // namespace

void paint_entry(uint8_t row, uint8_t col, uint8_t width, uint8_t wrap_width, uint8_t attribute)
{
    if (wrap_width == 0) {
        screen::paint_bar(row, col, width, attribute, window_state.right);
        return;
    }
    // paint_bar never paints the cell at `right`: one past the band.
    screen::paint_bar(row, col, width, attribute, static_cast<uint8_t>(col + wrap_width));
}

uint8_t follow_neighbour(const Neighbours& neighbours, uint8_t current, keyboard::KeyCode key)
{
    if (key.is(keyboard::scan::up)) {
        return neighbours.go_up;
    }
    if (key.is_enter() || key.is(keyboard::scan::down)) {
        return neighbours.go_down;
    }
    if (key.is(keyboard::scan::left) || key.is(keyboard::scan::ctrl_left)) {
        return neighbours.go_left;
    }
    if (key.is(keyboard::scan::right) || key.is(keyboard::scan::ctrl_right)) {
        return neighbours.go_right;
    }
    return current;
}

uint8_t run_menu(const MenuSpec& menu, uint8_t start)
{
    const screen::Palette& palette = *menu.text_block->spec->palette;
    const uint8_t normal = palette.text();
    const uint8_t highlight = palette.bar();
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(*menu.text_block, true)) {
        return static_cast<uint8_t>(hot_item(menu, menu.escape_key) + 1);  // as if left by Esc
    }
    Highlight bar{start, start};
    uint8_t chosen = 0;
    for (;;) {
        move_highlight(menu, bar, normal, highlight);
        keyboard::KeyCode key;
        uint8_t character = 0;
        for (;;) {
            key = keyboard::read_key();
            if (key.is_escape()) {
                // The scan code stays and only the character changes: with escape_key 'Q', 011Bh
                // becomes 0151h and is matched like a typed Q. With escape_key 0 the character is
                // 0, so the key leaves the inner loop without choosing an item.
                key = keyboard::KeyCode{static_cast<uint16_t>(key.scan() << 8 | menu.escape_key)};
            }
            character = key.character();
            if (character == 0) {
                break;
            }
            character = keyboard::to_upper(character);
            if (character == keyboard::character_of::enter) {
                chosen = bar.current;
                break;
            }
            // Without a match this is item_count and the inner loop reads on; a later Enter
            // overwrites it with the bar's item.
            chosen = hot_item(menu, character);
            if (chosen < menu.item_count) {
                break;
            }
        }
        if (character != 0) {
            break;
        }
        if (menu.command != nullptr && key.is(menu.command_scan)) {
            if (menu.command(bar.current)) {
                screen::clear_window();
                screen::print_text(*menu.text_block);
            }
            // Back at the top the bar is painted again, which a cleared and reprinted window
            // needs.
            continue;
        }
        bar.current = follow_neighbour(menu.items[bar.current].neighbours, bar.current, key);
    }
    screen::close_windows_to(mark);
    return static_cast<uint8_t>(chosen + 1);
}

}  // namespace dialogs
