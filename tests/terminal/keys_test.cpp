// The one table from the terminal's keys to the BIOS key words the program
// reads, and the code page 437 glyphs the terminal shows.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "terminal/glyphs.h"
#include "terminal/keys.h"

namespace {

// The code field is a union, so only the member that matches the type is set. The braces zero the
// rest, which leaves a key with no modifiers unless the caller passes some.
TermKeyKey symbol(TermKeySym sym, int modifiers = 0)
{
    TermKeyKey k{};
    k.type = TERMKEY_TYPE_KEYSYM;
    k.code.sym = sym;
    k.modifiers = modifiers;
    return k;
}

TermKeyKey function(int number, int modifiers = 0)
{
    TermKeyKey k{};
    k.type = TERMKEY_TYPE_FUNCTION;
    k.code.number = number;
    k.modifiers = modifiers;
    return k;
}

// The key's utf8 text stays empty here, so the expected words have to come from the codepoint
// alone.
TermKeyKey character(char32_t c, int modifiers = 0)
{
    TermKeyKey k{};
    k.type = TERMKEY_TYPE_UNICODE;
    k.code.codepoint = static_cast<long>(c);
    k.modifiers = modifiers;
    return k;
}

// Copies just the first count words, so a key that gives nothing becomes an empty vector and
// compares equal to {}.
std::vector<uint16_t> words(const TermKeyKey& key)
{
    const terminal::BiosKeys keys = terminal::bios_keys(key);
    return std::vector<uint16_t>(keys.words, keys.words + keys.count);
}

// want is the complete list in order: empty for a key the program must not see, two words where
// one terminal key stands for two keystrokes.
struct KeyCase {
    const char* name;
    TermKeyKey key;
    std::vector<uint16_t> want;
};

constexpr int ctrl = TERMKEY_KEYMOD_CTRL;
constexpr int shift = TERMKEY_KEYMOD_SHIFT;
constexpr int alt = TERMKEY_KEYMOD_ALT;

TEST(TerminalKeys, EachKeyGivesTheWordTheBiosGives)
{
    // The high byte is the scan code and the low byte the character: Enter is 1Ch with 0Dh. Keys
    // without a character have a low byte of 0, and glyphs typed from code page 437 have a scan
    // code of 0, as 0x0082. F1 to F10 run on from 3Bh, so F10 is 3Bh + 9 = 44h, but F12 lies
    // outside that run. Alt with a key is what a terminal reports when Esc comes just before it,
    // hence the two words.
    const KeyCase cases[] = {
        {"Enter", symbol(TERMKEY_SYM_ENTER), {0x1C0D}},
        {"Esc", symbol(TERMKEY_SYM_ESCAPE), {0x011B}},
        {"Tab", symbol(TERMKEY_SYM_TAB), {0x0F09}},
        {"Shift-Tab", symbol(TERMKEY_SYM_TAB, shift), {0x0F00}},
        {"Backspace", symbol(TERMKEY_SYM_BACKSPACE), {0x0E08}},
        {"Up", symbol(TERMKEY_SYM_UP), {0x4800}},
        {"Down", symbol(TERMKEY_SYM_DOWN), {0x5000}},
        {"Left", symbol(TERMKEY_SYM_LEFT), {0x4B00}},
        {"Right", symbol(TERMKEY_SYM_RIGHT), {0x4D00}},
        {"Ctrl-Left", symbol(TERMKEY_SYM_LEFT, ctrl), {0x7300}},
        {"Ctrl-Right", symbol(TERMKEY_SYM_RIGHT, ctrl), {0x7400}},
        {"Home", symbol(TERMKEY_SYM_HOME), {0x4700}},
        {"End", symbol(TERMKEY_SYM_END), {0x4F00}},
        {"PgUp", symbol(TERMKEY_SYM_PAGEUP), {0x4900}},
        {"PgDn", symbol(TERMKEY_SYM_PAGEDOWN), {0x5100}},
        {"Ins", symbol(TERMKEY_SYM_INSERT), {0x5200}},
        {"Del", symbol(TERMKEY_SYM_DELETE), {0x5300}},
        {"F1", function(1), {0x3B00}},
        {"F10", function(10), {0x4400}},
        {"Shift-F1", function(1, shift), {0x5400}},
        {"Ctrl-F10", function(10, ctrl), {0x6700}},
        {"F12", function(12), {0x8600}},
        {"a", character('a'), {0x1E61}},
        {"A", character('A'), {0x1E41}},
        {"space", character(' '), {0x3920}},
        {"~", character('~'), {0x297E}},
        {"Ctrl-A", character('a', ctrl), {0x1E01}},
        {"e acute", character(U'é'), {0x0082}},
        {"box corner", character(U'┌'), {0x00DA}},
        {"Esc, then q quickly", character('q', alt), {0x011B, 0x1071}},
        {"Esc, then Esc quickly", symbol(TERMKEY_SYM_ESCAPE, alt), {0x011B, 0x011B}},
        {"a character not in code page 437", character(U'€'), {}},
        {"F13", function(13), {}},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(words(c.key), c.want) << c.name;
    }
}

std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The bytes a terminal sends, in pieces as reads may bring them, and the
// keys the program must get: a sequence the decoder cannot take is thrown
// away, and the keys after it still come.
struct BytesCase {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<uint16_t> want;
};

// Feeds all pieces to one decoder, so a sequence cut between pieces has to be carried over.
// Without wait_after, whatever is still held at the end adds no word. The open is checked with
// EXPECT because ASSERT needs a function returning void.
std::vector<uint16_t> decoded(const char* term, const std::vector<std::string>& pieces, bool wait_after = false)
{
    terminal::KeyDecoder decoder;
    EXPECT_TRUE(decoder.open(term));
    std::deque<uint16_t> words;
    for (const std::string& piece : pieces) {
        decoder.push(piece, words);
    }
    // A lone Esc gives its word only if holds_partial reports it, so that case tests both calls.
    if (wait_after && decoder.holds_partial()) {
        decoder.finish_wait(words);
    }
    return std::vector<uint16_t>(words.begin(), words.end());
}

TEST(TerminalKeyDecoder, SequencesItCannotTakeAreDroppedAndTheKeysAfterThemCome)
{
    // The closing A is also Up's final byte, so a decoder that gave up early and resumed inside
    // the sequence would show a stray word, such as 0x1E41 for a plain A.
    const std::string paste = "\x1b[" + repeated("1;", 130) + "1A";  // 263 bytes
    // It has no final byte; the separate piece "A" in its case supplies that.
    const std::string endless = "\x1b[" + repeated("1;", 50000);
    // A \x escape takes every hex digit that follows, so a letter from a to f straight after one
    // needs a split literal. An Enter that breaks a sequence is kept as a key, while a breaking
    // Esc starts the next sequence and gives no 0x011B of its own.
    const BytesCase cases[] = {
        {"a letter", {"q"}, {0x1071}},
        {"Up, F1 and Ctrl-Up", {"\x1b[A\x1bOP\x1b[1;5A"}, {0x4800, 0x3B00, 0x8D00}},
        {"the 263-byte paste, then q", {paste + "q"}, {0x1071}},
        {"the paste in pieces", {paste.substr(0, 100), paste.substr(100, 150), paste.substr(250), "q"}, {0x1071}},
        {"the paste twice between keys", {"a" + paste + paste + "b"}, {0x1E61, 0x3062}},
        {"100 KB of one sequence, its end, then q", {endless, endless, "A", "q"}, {0x1071}},
        {"a sequence broken by Enter", {"\x1b[1;1\r"}, {0x1C0D}},
        {"a sequence broken by Esc that begins Up", {"\x1b[1;\x1b[A"}, {0x4800}},
        {"a short control string ended by BEL", {"\x1b]0;title\x07q"}, {0x1071}},
        {"a short control string ended by Esc \\", {"\x1b]0;title\x1b\\q"}, {0x1071}},
        {"a long control string ended by BEL", {"\x1b]0;" + repeated("x", 1000) + "\x07q"}, {0x1071}},
        {"a long control string ended by Esc \\", {"\x1bP" + repeated("x", 1000) + "\x1b\\q"}, {0x1071}},
        {"Esc and q together", {"\x1bq"}, {0x011B, 0x1071}},
    };
    // A TERM name the system does not know must still open and decode to the same words.
    for (const char* term : {"xterm", "no-such-terminal"}) {
        for (const BytesCase& c : cases) {
            EXPECT_EQ(decoded(term, c.pieces), c.want) << c.name << ", TERM " << term;
        }
    }
}

TEST(TerminalKeyDecoder, AfterTheWaitALoneEscIsEscAndABeginningIsDropped)
{
    EXPECT_EQ(decoded("xterm", {"\x1b"}, true), (std::vector<uint16_t>{0x011B}));
    EXPECT_EQ(decoded("xterm", {"\x1b[1;"}, true), (std::vector<uint16_t>{}));
    EXPECT_EQ(decoded("xterm", {"\x1b]0;tit"}, true), (std::vector<uint16_t>{}));

    // One decoder is kept across the wait to show that the dropped beginning does not spoil the
    // next key. The queue is compared once at the end, so a word added by finish_wait would fail
    // too.
    terminal::KeyDecoder decoder;
    ASSERT_TRUE(decoder.open("xterm"));
    std::deque<uint16_t> words;
    decoder.push("\x1b[1;", words);
    EXPECT_TRUE(decoder.holds_partial());
    decoder.finish_wait(words);
    decoder.push("\x1b[B", words);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.end()), (std::vector<uint16_t>{0x5000}));
}

TEST(TerminalGlyphs, EveryByteShowsItsGlyphOrAnAsciiStandIn)
{
    EXPECT_EQ(terminal::unicode_of(0x00), U' ');
    EXPECT_EQ(terminal::unicode_of(0x01), U'☺');
    EXPECT_EQ(terminal::unicode_of(0x7F), U'⌂');
    EXPECT_EQ(terminal::unicode_of(0xB0), U'░');
    EXPECT_EQ(terminal::unicode_of(0xC4), U'─');
    EXPECT_EQ(terminal::unicode_of(0xCD), U'═');
    EXPECT_EQ(terminal::unicode_of(0xFF), U'\u00A0');
    EXPECT_EQ(terminal::ascii_of(0xC4), '-');
    EXPECT_EQ(terminal::ascii_of(0xB3), '|');
    EXPECT_EQ(terminal::ascii_of(0xDA), '+');
    EXPECT_EQ(terminal::ascii_of(0x82), 'e');
    // An int counter, since a uint8_t would wrap at 255 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        const char a = terminal::ascii_of(static_cast<uint8_t>(b));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(a, b);
        }
        // Each glyph is one byte's alone, so typed glyphs come back as it.
        uint8_t back = 0;
        // Bytes 00h and 20h both show as a blank, so a typed space cannot lead back to both. FFh
        // stays in because its no-break space is a different character.
        if (b != 0x00 && b != 0x20) {
            ASSERT_TRUE(terminal::cp437_of(terminal::unicode_of(static_cast<uint8_t>(b)), back)) << b;
            EXPECT_EQ(back, b);
        }
    }
    // U+255A takes three bytes in UTF-8: E0h + 2, 80h + 15h and 80h + 1Ah.
    std::string utf8;
    terminal::append_utf8(utf8, U'╚');
    EXPECT_EQ(utf8, "\xE2\x95\x9A");
}

}  // namespace
