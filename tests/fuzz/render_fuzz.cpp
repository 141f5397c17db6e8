// Screen texts and inserted names into the text renderer, in any bounds on
// the screen and with any palette: the cells drawn are exactly those that a
// reference reading of the escape codes gives, nothing outside the bounds
// changes, every attribute comes from the palette or the window, the cursor
// ends where the renderer says. A name inserted literally, or printed with
// print_literal, shows byte for byte.
//
// Input: left, right, bottom, start row and column (each folded into the
// screen), the window's attribute, the 8 palette entries; then a text, a
// text for the inserts and a name, each up to its NUL; then print_literal's
// count. The text's FF escapes keep their kind; their operands are pointed
// at the insert text, the name, or a later place in the text itself, as the
// program's own texts are, so the renderer never jumps back or off its data.
#include <string.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

using platform::FarPtr;

constexpr size_t text_most = 600;
constexpr size_t insert_most = 200;
constexpr size_t name_most = 200;

char text[text_most * 6 + 1];
char insert_text[insert_most + 1];
char name_text[name_most + 1];

enum class Kind : uint8_t { byte, palette, window_attribute, jump, insert, literal, repeat };

struct Token {
    Kind kind = Kind::byte;
    uint8_t value = 0;  // the byte, palette entry, repeat count, literal count
    uint8_t extra = 0;  // the repeated character
    bool far = false;   // FF CA / FF CC
    size_t target = 0;  // token index (jump), offset (insert, literal)
    size_t at = 0;      // where the token starts in `text`
};

size_t operand_size(const Token& t)
{
    switch (t.kind) {
    case Kind::jump:
    case Kind::insert:
        return t.far ? 4 : 2;
    case Kind::literal:
        return 3;
    case Kind::repeat:
        return 1;
    default:
        return 0;
    }
}

size_t token_size(const Token& t)
{
    return t.kind == Kind::byte ? 1 : 2 + operand_size(t);
}

std::vector<Token> read_tokens(const std::string& raw, size_t name_length)
{
    std::vector<Token> tokens;
    for (size_t i = 0; i < raw.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(raw[i]);
        Token t;
        if (b != 0xFF) {
            t.value = b;
            tokens.push_back(t);
            continue;
        }
        if (i + 1 >= raw.size()) {
            break;
        }
        const uint8_t e = static_cast<uint8_t>(raw[++i]);
        const uint8_t operand = i + 1 < raw.size() ? static_cast<uint8_t>(raw[i + 1]) : 0;
        if (e >= 0xC0 && e <= 0xC7) {
            t.kind = Kind::palette;
            t.value = e - 0xC0;
        } else if (e == 0xC8) {
            t.kind = Kind::window_attribute;
        } else if (e == 0xC9 || e == 0xCA) {
            t.kind = Kind::jump;
            t.far = e == 0xCA;
            t.target = operand;  // folded onto a later token below
            ++i;
        } else if (e == 0xCB || e == 0xCC) {
            t.kind = Kind::insert;
            t.far = e == 0xCC;
            t.target = operand;
            ++i;
        } else if (e == 0xCD) {
            t.kind = Kind::literal;
            t.target = operand % (name_length + 1);
            t.value = i + 2 < raw.size() ? static_cast<uint8_t>(raw[i + 2]) : 0;
            i += 2;
        } else {
            t.kind = Kind::repeat;
            t.value = e;
            t.extra = operand;
            ++i;
        }
        tokens.push_back(t);
    }
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind == Kind::jump) {
            tokens[k].target = k + 1 + tokens[k].target % (tokens.size() - k);  // may be the end
        }
    }
    return tokens;
}

void put_word(size_t& at, uint16_t w)
{
    text[at++] = static_cast<char>(w & 0xFF);
    text[at++] = static_cast<char>(w >> 8);
}

// The tokens as escape-coded bytes in `text`, NUL-terminated.
void lay_out(std::vector<Token>& tokens)
{
    size_t at = 0;
    for (Token& t : tokens) {
        t.at = at;
        at += token_size(t);
    }
    const size_t end = at;
    const FarPtr base = platform::far_of(text);
    const FarPtr inserts = platform::far_of(insert_text);
    const FarPtr names = platform::far_of(name_text);
    at = 0;
    for (const Token& t : tokens) {
        if (t.kind == Kind::byte) {
            text[at++] = static_cast<char>(t.value);
            continue;
        }
        text[at++] = '\xFF';
        switch (t.kind) {
        case Kind::palette:
            text[at++] = static_cast<char>(0xC0 + t.value);
            break;
        case Kind::window_attribute:
            text[at++] = '\xC8';
            break;
        case Kind::jump:
        case Kind::insert: {
            const bool jump = t.kind == Kind::jump;
            text[at++] = static_cast<char>(jump ? (t.far ? 0xCA : 0xC9) : (t.far ? 0xCC : 0xCB));
            const FarPtr target =
                jump ? base.plus(static_cast<uint16_t>(t.target < tokens.size() ? tokens[t.target].at : end))
                     : inserts.plus(static_cast<uint16_t>(t.target % (strlen(insert_text) + 1)));
            put_word(at, target.offset);
            if (t.far) {
                put_word(at, target.segment);
            }
            break;
        }
        case Kind::literal:
            text[at++] = '\xCD';
            put_word(at, names.plus(static_cast<uint16_t>(t.target)).offset);
            text[at++] = static_cast<char>(t.value);
            break;
        case Kind::repeat:
            text[at++] = static_cast<char>(t.value);
            text[at++] = static_cast<char>(t.extra);
            break;
        case Kind::byte:
            break;
        }
    }
    text[at] = 0;
}

// The screen as the escape codes say it must be drawn.
struct Model {
    std::string cells;  // 4,000 bytes
    uint8_t left, bottom, right, window_attribute, attribute, row, col;
    const screen::Palette& palette;

    void put(uint8_t c)
    {
        cells[(row * 80 + col) * 2] = static_cast<char>(c);
        cells[(row * 80 + col) * 2 + 1] = static_cast<char>(attribute);
        ++col;
    }
    void wrap()
    {
        if (col > right) {
            col = left;
            feed();
        }
    }
    void feed()
    {
        if (row < bottom) {
            ++row;
        }
    }
    // One plain byte of a text.
    void plain(uint8_t b)
    {
        if (b == 0x0A) {
            feed();
        } else if (b == 0x0D) {
            col = left;
        } else {
            put(b);
            wrap();
        }
    }
    void draw(const std::vector<Token>& tokens)
    {
        for (size_t k = 0; k < tokens.size(); ++k) {
            const Token& t = tokens[k];
            switch (t.kind) {
            case Kind::byte:
                plain(t.value);
                break;
            case Kind::palette:
                attribute = palette.entry[t.value];
                break;
            case Kind::window_attribute:
                attribute = window_attribute;
                break;
            case Kind::jump:
                k = t.target - 1;
                break;
            case Kind::insert:
                for (const char* s = insert_text + t.target % (strlen(insert_text) + 1); *s != 0; ++s) {
                    plain(static_cast<uint8_t>(*s));
                }
                break;
            case Kind::literal:
                for (uint8_t i = 0; i < t.value && name_text[t.target + i] != 0; ++i) {
                    put(static_cast<uint8_t>(name_text[t.target + i]));
                    wrap();
                }
                break;
            case Kind::repeat: {
                const uint8_t n = static_cast<uint8_t>(t.value < right - col + 1 ? t.value : right - col + 1);
                for (uint8_t i = 0; i < n; ++i) {
                    put(t.extra);
                }
                wrap();
                break;
            }
            }
        }
    }
};

std::string position(uint8_t row, uint8_t col)
{
    return std::to_string(row) + "," + std::to_string(col);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t left = input.byte() % 80;
    const uint8_t right = static_cast<uint8_t>(left + input.byte() % (80 - left));
    const uint8_t bottom = input.byte() % 25;
    const uint8_t row = input.byte() % (bottom + 1);
    const uint8_t col = static_cast<uint8_t>(left + input.byte() % (right - left + 1));
    const uint8_t window_attribute = input.byte();
    screen::Palette palette;
    for (uint8_t& entry : palette.entry) {
        entry = input.byte();
    }
    const std::string raw = input.field(text_most);
    std::string inserted = input.field(insert_most);
    for (char& c : inserted) {
        if (c == '\xFF') {
            c = '.';  // an insert's own escapes would be the program's text, not data
        }
    }
    const std::string name = input.field(name_most);
    const uint8_t literal_count = input.byte();

    fuzz::fresh_pc();
    memset(insert_text, 0, sizeof insert_text);
    memcpy(insert_text, inserted.data(), inserted.size());
    memset(name_text, 0, sizeof name_text);
    memcpy(name_text, name.data(), name.size());
    std::vector<Token> tokens = read_tokens(raw, name.size());
    lay_out(tokens);

    fuzz::fill_screen_pattern();
    Model model{fuzz::screen_bytes(), left, bottom, right, window_attribute, window_attribute, row, col, palette};
    model.draw(tokens);
    const screen::WindowState area{window_attribute, row, col, row, left, bottom, right, 0x07};
    const screen::Position end = screen::render_text(area, platform::far_of(text), palette);
    fuzz::check(fuzz::screen_bytes() == model.cells, "the cells drawn");
    fuzz::check(end.row == model.row && end.col == model.col, "where the text ends",
                position(end.row, end.col) + " for " + position(model.row, model.col));
    fuzz::check(sim::cursor_position() == (end.row << 8 | end.col), "the cursor after the text");

    // The name as data, from the same place, in the window's attribute.
    fuzz::fill_screen_pattern();
    screen::window_state = area;
    Model literal{fuzz::screen_bytes(), left, bottom, right, window_attribute, window_attribute, row, col, palette};
    for (uint16_t i = 0; i < literal_count && name_text[i] != 0; ++i) {
        literal.put(static_cast<uint8_t>(name_text[i]));
        literal.wrap();
    }
    screen::print_literal(platform::far_of(name_text), literal_count);
    fuzz::check(fuzz::screen_bytes() == literal.cells, "the name printed literally");
    fuzz::check(screen::window_state.cursor_row == literal.row && screen::window_state.cursor_col == literal.col,
                "the cursor after the name");
    return 0;
}
