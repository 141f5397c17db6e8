#include "terminal/keys.h"

#include "terminal/glyphs.h"

namespace terminal {

namespace {

constexpr uint16_t escape_word = 0x011B;

// A named key's words: alone, with Shift, with Ctrl (0: as alone).
struct NamedKey {
    TermKeySym sym;
    uint16_t plain;
    uint16_t shift;
    uint16_t ctrl;
};

constexpr NamedKey named_keys[] = {
    {TERMKEY_SYM_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F},
    {TERMKEY_SYM_TAB, 0x0F09, 0x0F00, 0},
    {TERMKEY_SYM_ENTER, 0x1C0D, 0x1C0D, 0x1C0A},
    {TERMKEY_SYM_ESCAPE, escape_word, escape_word, escape_word},
    {TERMKEY_SYM_SPACE, 0x3920, 0x3920, 0x3920},
    {TERMKEY_SYM_DEL, 0x0E08, 0x0E08, 0x0E7F},  // the DEL byte is Backspace
    {TERMKEY_SYM_UP, 0x4800, 0x4800, 0x8D00},
    {TERMKEY_SYM_DOWN, 0x5000, 0x5000, 0x9100},
    {TERMKEY_SYM_LEFT, 0x4B00, 0x4B00, 0x7300},
    {TERMKEY_SYM_RIGHT, 0x4D00, 0x4D00, 0x7400},
    {TERMKEY_SYM_HOME, 0x4700, 0x4700, 0x7700},
    {TERMKEY_SYM_END, 0x4F00, 0x4F00, 0x7500},
    {TERMKEY_SYM_PAGEUP, 0x4900, 0x4900, 0x8400},
    {TERMKEY_SYM_PAGEDOWN, 0x5100, 0x5100, 0x7600},
    {TERMKEY_SYM_INSERT, 0x5200, 0x5200, 0x9200},
    {TERMKEY_SYM_DELETE, 0x5300, 0x5300, 0x9300},
};

// The first scan code of F1-F10 alone, with Shift, Ctrl, Alt; F11 and F12.
constexpr uint8_t function_base[] = {0x3B, 0x54, 0x5E, 0x68};
constexpr uint8_t f11_scan[] = {0x85, 0x87, 0x89, 0x8B};

// The US layout's scan code of each printable ASCII character, 20h-7Eh.
constexpr uint8_t ascii_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20h
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30h
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40h
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50h
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60h
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // 70h
};
static_assert(ascii_scan['a' - 0x20] == 0x1E && ascii_scan['A' - 0x20] == 0x1E);
static_assert(ascii_scan['~' - 0x20] == 0x29 && ascii_scan['0' - 0x20] == 0x0B);

// Alt with 1...9, 0, -, = (scan codes 02h-0Dh) gives 78h-83h.
constexpr uint8_t alt_digit_offset = 0x78 - 0x02;
static_assert(ascii_scan['0' - 0x20] + alt_digit_offset == 0x81 && ascii_scan['=' - 0x20] + alt_digit_offset == 0x83);

uint16_t word(uint8_t scan, uint8_t character)
{
    return static_cast<uint16_t>(scan << 8 | character);
}

uint16_t named_word(const TermKeyKey& key)
{
    for (const NamedKey& n : named_keys) {
        if (n.sym == key.code.sym) {
            if ((key.modifiers & TERMKEY_KEYMOD_CTRL) != 0 && n.ctrl != 0) {
                return n.ctrl;
            }
            return (key.modifiers & TERMKEY_KEYMOD_SHIFT) != 0 ? n.shift : n.plain;
        }
    }
    return 0;
}

// terminfo numbers F-keys with modifiers on: F13-F24 are F1-F12 with Shift,
// then Ctrl, Ctrl-Shift, Alt (F49-F60) and Alt-Shift, as xterm's entries have them.
constexpr int function_keys = 12;
constexpr int terminfo_modifiers[] = {
    0,
    TERMKEY_KEYMOD_SHIFT,
    TERMKEY_KEYMOD_CTRL,
    TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_SHIFT,
    TERMKEY_KEYMOD_ALT,
    TERMKEY_KEYMOD_ALT | TERMKEY_KEYMOD_SHIFT,
};

// The BIOS has Alt first, then Ctrl, then Shift.
uint16_t function_word(const TermKeyKey& key)
{
    constexpr int groups = sizeof terminfo_modifiers / sizeof terminfo_modifiers[0];
    if (key.code.number < 1 || key.code.number > function_keys * groups) {
        return 0;
    }
    const int n = (key.code.number - 1) % function_keys + 1;
    const int group = (key.code.number - 1) / function_keys;
    const int modifiers = key.modifiers | terminfo_modifiers[group];
    const int row = (modifiers & TERMKEY_KEYMOD_ALT) != 0     ? 3
                    : (modifiers & TERMKEY_KEYMOD_CTRL) != 0  ? 2
                    : (modifiers & TERMKEY_KEYMOD_SHIFT) != 0 ? 1
                                                              : 0;
    if (n <= 10) {
        return word(static_cast<uint8_t>(function_base[row] + n - 1), 0);
    }
    return word(static_cast<uint8_t>(f11_scan[row] + n - 11), 0);
}

// A character above ASCII as the Alt-keypad gives it: its code page 437
// byte, no scan code. The glyphs of 01h-1Fh and 7Fh give none: the dialogs
// take 08h for Backspace and 0Dh for Enter, the teletype acts on others.
uint16_t glyph_word(char32_t c)
{
    uint8_t byte = 0;
    return cp437_of(c, byte) && byte >= 0x80 ? byte : 0;
}

uint16_t character_word(const TermKeyKey& key)
{
    const char32_t c = static_cast<char32_t>(key.code.codepoint);
    if (c >= 0x20 && c < 0x7F) {
        const uint8_t scan = ascii_scan[c - 0x20];
        if ((key.modifiers & TERMKEY_KEYMOD_CTRL) != 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return word(scan, static_cast<uint8_t>((c & 0x1F)));
        }
        return word(scan, static_cast<uint8_t>(c));
    }
    return glyph_word(c);
}

// Alt with a key of the typewriter rows, as INT 16h 00h gives it: by the
// key, not its character (Shift does not matter). The letters give their
// scan code and no character, the row of digits, - and = the scan codes
// 78h-83h, Space itself; the other keys with Alt only the enhanced
// functions return (00h drops them), and a character beyond ASCII has no
// key of a US keyboard: none of them is a key here.
uint16_t alt_character_word(const TermKeyKey& key)
{
    const char32_t c = static_cast<char32_t>(key.code.codepoint);
    if (c < 0x20 || c >= 0x7F) {
        return 0;
    }
    const uint8_t scan = ascii_scan[c - 0x20];
    if (scan >= 0x02 && scan <= 0x0D) {
        return word(static_cast<uint8_t>(scan + alt_digit_offset), 0);
    }
    const bool letter =
        (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32);
    if (letter) {
        return word(scan, 0);
    }
    return scan == 0x39 ? word(scan, ' ') : 0;
}

}  // namespace

BiosKeys bios_keys(const TermKeyKey& key)
{
    const bool alt = (key.modifiers & TERMKEY_KEYMOD_ALT) != 0;
    BiosKeys out;
    uint16_t w = 0;
    switch (key.type) {
    case TERMKEY_TYPE_UNICODE:
        w = alt ? alt_character_word(key) : character_word(key);
        break;
    case TERMKEY_TYPE_KEYSYM:
        if (!alt) {
            w = named_word(key);
        } else if (key.code.sym == TERMKEY_SYM_ESCAPE) {
            // Esc typed twice quickly: two Escs are far likelier than Alt-Esc.
            out.words[out.count++] = escape_word;
            w = escape_word;
        }
        // Alt with the others (Enter, Backspace, the cursor keys): only the
        // enhanced functions return them.
        break;
    case TERMKEY_TYPE_FUNCTION:
        w = function_word(key);
        break;
    default:
        break;
    }
    if (w != 0) {
        out.words[out.count++] = w;
    }
    return out;
}

namespace {

constexpr uint8_t escape_byte = 0x1B;
constexpr uint8_t bell_byte = 0x07;

bool control_byte(uint8_t b)
{
    return b < 0x20 || b >= 0x7F;
}

}  // namespace

// Sequences as ECMA-48 has them: Esc [ or Esc O, then parameters and
// intermediates (20h-3Fh), ended by a final byte (40h-7Eh); a control
// string (Esc ], P, _, ^ or X) ended by BEL or Esc \. Esc before any other
// byte is that key with Alt.
SequenceGuard::Verdict SequenceGuard::take(uint8_t byte)
{
    const bool escape = byte == escape_byte;
    switch (state_) {
    case State::ground:
        state_ = escape ? State::escape : State::ground;
        return Verdict::pass;
    case State::escape:
        length_ = 2;
        if (byte == '[' || byte == 'O') {
            state_ = State::sequence;
        } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X') {
            state_ = State::string;
        } else {
            state_ = escape ? State::escape : State::ground;
        }
        return Verdict::pass;
    case State::sequence:
        if (control_byte(byte)) {
            // Broken off: what came is thrown away, the byte is a key of its own.
            state_ = escape ? State::escape : State::ground;
            return Verdict::pass_after_held;
        }
        if (byte >= 0x40) {
            state_ = State::ground;
            return Verdict::pass;
        }
        return grown(State::discarding);
    case State::string:
        if (escape) {
            state_ = State::escape;  // Esc \ ends it in the decoder: no key
            return Verdict::pass;
        }
        if (byte == bell_byte) {
            state_ = State::ground;  // an end the decoder does not know
            return Verdict::drop_held;
        }
        if (byte >= 0x80) {
            // The string's text is no key, and the decoder would take 9Ch for its end.
            return grown(State::discarding_string) == Verdict::drop_held ? Verdict::drop_held : Verdict::drop;
        }
        return grown(State::discarding_string);
    case State::discarding:
        if (control_byte(byte)) {
            state_ = escape ? State::escape : State::ground;
            return Verdict::pass;
        }
        state_ = byte >= 0x40 ? State::ground : State::discarding;
        return Verdict::drop;
    case State::discarding_string:
        state_ = byte == bell_byte ? State::ground : escape ? State::discarding_string_end : State::discarding_string;
        return Verdict::drop;
    case State::discarding_string_end:
        state_ = State::ground;  // the \ of Esc \, or what a broken Esc began
        return Verdict::drop;
    }
    return Verdict::drop;
}

SequenceGuard::Verdict SequenceGuard::grown(State discarding)
{
    if (++length_ > longest_sequence) {
        state_ = discarding;
        return Verdict::drop_held;
    }
    return Verdict::pass;
}

bool KeyDecoder::open(const char* term, const char* codeset)
{
    close();
    text_.open(codeset);
    termkey_ = termkey_new_abstract(term, TERMKEY_FLAG_RAW);
    if (termkey_ == nullptr) {
        return false;
    }
    termkey_set_canonflags(termkey_, termkey_get_canonflags(termkey_) | TERMKEY_CANON_DELBS);
    return true;
}

void KeyDecoder::close()
{
    if (termkey_ != nullptr) {
        termkey_destroy(termkey_);
        termkey_ = nullptr;
    }
    guard_.reset();
    partial_ = false;
    alt_ = false;
}

void KeyDecoder::push(std::string_view bytes, std::deque<uint16_t>& words)
{
    for (const char c : bytes) {
        switch (guard_.take(static_cast<uint8_t>(c))) {
        case SequenceGuard::Verdict::drop:
            continue;
        case SequenceGuard::Verdict::drop_held:
            drop_held();
            continue;
        case SequenceGuard::Verdict::pass_after_held:
            drop_held();
            break;
        case SequenceGuard::Verdict::pass:
            break;
        }
        const uint8_t byte = static_cast<uint8_t>(c);
        if (byte >= 0x80) {
            take_character(byte, words);
            continue;
        }
        text_.break_off();
        alt_ = false;
        // One byte at a time, the keys taken after each: the decoder never
        // holds more than the one sequence the guard lets grow.
        termkey_push_bytes(termkey_, &c, 1);
        take_keys(words);
        if (termkey_get_buffer_remaining(termkey_) < SequenceGuard::longest_sequence) {
            drop_held();  // whatever slipped past the guard: the buffer never fills
            guard_.reset();
        }
    }
}

int KeyDecoder::wait_ms() const
{
    return termkey_get_waittime(termkey_);
}

void KeyDecoder::finish_wait(std::deque<uint16_t>& words)
{
    if (guard_.in_sequence()) {
        drop_held();  // never typed as characters
    } else {
        take_held(words);
    }
    guard_.reset();
}

void KeyDecoder::take_keys(std::deque<uint16_t>& words)
{
    TermKeyKey key;
    TermKeyResult result;
    while ((result = termkey_getkey(termkey_, &key)) == TERMKEY_RES_KEY) {
        const BiosKeys keys = bios_keys(key);
        words.insert(words.end(), keys.words, keys.words + keys.count);
    }
    partial_ = result == TERMKEY_RES_AGAIN;
}

// What libtermkey holds, taken as it is: a lone Esc is Esc.
void KeyDecoder::take_held(std::deque<uint16_t>& words)
{
    TermKeyKey key;
    while (termkey_getkey_force(termkey_, &key) == TERMKEY_RES_KEY) {
        const BiosKeys keys = bios_keys(key);
        words.insert(words.end(), keys.words, keys.words + keys.count);
    }
    partial_ = false;
}

// The guard lets such a byte through only when libtermkey holds nothing
// or the Esc before it, which the terminal did send: then it is Alt with
// that character, which no key of a US keyboard gives, so no key (the
// Esc neither).
void KeyDecoder::take_character(uint8_t byte, std::deque<uint16_t>& words)
{
    const bool after_escape = partial_;
    take_held(words);
    if (after_escape && !words.empty() && words.back() == escape_word) {
        words.pop_back();
        alt_ = true;
    }
    const char32_t c = text_.take(byte);
    if (c == 0 && text_.in_character()) {
        return;  // the rest of it to come, the Alt held for it
    }
    const uint16_t w = glyph_word(c);
    if (w != 0 && !alt_) {
        words.push_back(w);
    }
    alt_ = false;
}

void KeyDecoder::drop_held()
{
    TermKeyKey key;
    while (termkey_getkey_force(termkey_, &key) == TERMKEY_RES_KEY) {
    }
    partial_ = false;
}

}  // namespace terminal
