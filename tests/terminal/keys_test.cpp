// The one table from the terminal's keys to the BIOS key words the program
// reads, the bytes typed in the locale's encoding as those words, and the
// code page 437 glyphs the terminal shows.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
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
        {"Alt-q (or Esc, then q quickly)", character('q', alt), {0x1000}},
        {"Alt-Q, with Shift", character('Q', alt), {0x1000}},
        {"Ctrl-Alt-x", character('x', alt | ctrl), {0x2D00}},
        {"Alt-1", character('1', alt), {0x7800}},
        {"Alt-!, Shift-1", character('!', alt), {0x7800}},
        {"Alt-0", character('0', alt), {0x8100}},
        {"Alt--", character('-', alt), {0x8200}},
        {"Alt-=", character('=', alt), {0x8300}},
        {"Alt-Space", character(' ', alt), {0x3920}},
        {"Alt-[, only the enhanced functions give it", character('[', alt), {}},
        {"Alt-e acute, no key of a US keyboard", character(U'é', alt), {}},
        {"Alt-F1", function(1, alt), {0x6800}},
        {"Alt-F10", function(10, alt), {0x7100}},
        {"Alt-Shift-F10", function(10, alt | shift), {0x7100}},
        {"Alt-F12", function(12, alt), {0x8C00}},
        {"Alt-Enter", symbol(TERMKEY_SYM_ENTER, alt), {}},
        {"Alt-Backspace", symbol(TERMKEY_SYM_BACKSPACE, alt), {}},
        {"Alt-Up", symbol(TERMKEY_SYM_UP, alt), {}},
        {"Esc, then Esc quickly", symbol(TERMKEY_SYM_ESCAPE, alt), {0x011B, 0x011B}},
        {"a character not in code page 437", character(U'€'), {}},
        {"F13, terminfo's Shift-F1", function(13), {0x5400}},
        {"F25, terminfo's Ctrl-F1", function(25), {0x5E00}},
        {"F49, terminfo's Alt-F1", function(49), {0x6800}},
        {"F58, terminfo's Alt-F10", function(58), {0x7100}},
        {"F60, terminfo's Alt-F12", function(60), {0x8C00}},
        {"F73", function(73), {}},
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

std::vector<uint16_t> decoded(const char* term, const std::vector<std::string>& pieces, bool wait_after = false,
                              const char* codeset = "UTF-8")
{
    terminal::KeyDecoder decoder;
    EXPECT_TRUE(decoder.open(term, codeset));
    std::deque<uint16_t> words;
    for (const std::string& piece : pieces) {
        decoder.push(piece, words);
    }
    if (wait_after && decoder.holds_partial()) {
        decoder.finish_wait(words);
    }
    return std::vector<uint16_t>(words.begin(), words.end());
}

TEST(TerminalKeyDecoder, SequencesItCannotTakeAreDroppedAndTheKeysAfterThemCome)
{
    const std::string paste = "\x1b[" + repeated("1;", 130) + "1A";  // 263 bytes
    const std::string endless = "\x1b[" + repeated("1;", 50000);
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
        {"Esc and q together: Alt-q", {"\x1bq"}, {0x1000}},
    };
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

    terminal::KeyDecoder decoder;
    ASSERT_TRUE(decoder.open("xterm", "UTF-8"));
    std::deque<uint16_t> words;
    decoder.push("\x1b[1;", words);
    EXPECT_TRUE(decoder.holds_partial());
    decoder.finish_wait(words);
    decoder.push("\x1b[B", words);
    // Esc, its wait over, then x: Esc, then x, not Alt-x.
    decoder.push("\x1b", words);
    EXPECT_TRUE(decoder.holds_partial());
    decoder.finish_wait(words);
    decoder.push("x", words);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.end()), (std::vector<uint16_t>{0x5000, 0x011B, 0x2D78}));
}

// The C locale's own name for its set, as brindext reads it.
std::string c_locale_codeset()
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string name = nl_langinfo_l(CODESET, c);
    freelocale(c);
    return name;
}

std::string utf8_of(char32_t c)
{
    std::string out;
    terminal::append_utf8(out, c);
    return out;
}

// `bytes` as the terminal may bring them: at once, a byte a read, and cut
// in two at every point. Each way must give `want`.
void expect_in_any_reads(const std::string& bytes, const char* codeset, const std::vector<uint16_t>& want,
                         const std::string& name, const char* term = "xterm")
{
    const std::string where = std::string(codeset) + ", TERM " + term;
    EXPECT_EQ(decoded(term, {bytes}, true, codeset), want) << name << ", at once, " << where;
    std::vector<std::string> single;
    for (const char b : bytes) {
        single.emplace_back(1, b);
    }
    EXPECT_EQ(decoded(term, single, true, codeset), want) << name << ", a byte a read, " << where;
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        EXPECT_EQ(decoded(term, {bytes.substr(0, cut), bytes.substr(cut)}, true, codeset), want)
            << name << ", cut after " << cut << " bytes, " << where;
    }
}

// U+00A0-U+00FF in code page 437 (0: it has no such character), from the
// code page's chart.
constexpr uint8_t latin1_in_cp437[96] = {
    0xFF, 0xAD, 0x9B, 0x9C, 0,    0x9D, 0,    0,
    0,    0,    0xA6, 0xAE, 0xAA, 0,    0,    0,  // A0h: ª « ¬
    0xF8, 0xF1, 0xFD, 0,    0,    0xE6, 0,    0xFA,
    0,    0,    0xA7, 0xAF, 0xAC, 0xAB, 0,    0xA8,  // B0h: ° ± ² µ · º » ¼ ½ ¿
    0,    0,    0,    0,    0x8E, 0x8F, 0x92, 0x80,
    0,    0x90, 0,    0,    0,    0,    0,    0,  // C0h: Ä Å Æ Ç É
    0,    0xA5, 0,    0,    0,    0,    0x99, 0,
    0,    0,    0,    0,    0x9A, 0,    0,    0xE1,  // D0h: Ñ Ö Ü ß
    0x85, 0xA0, 0x83, 0,    0x84, 0x86, 0x91, 0x87,
    0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // E0h
    0,    0xA4, 0x95, 0xA2, 0x93, 0,    0x94, 0xF6,
    0,    0x97, 0xA3, 0x96, 0x81, 0,    0,    0x98,  // F0h: ñ ... ÷ ... ÿ
};

std::vector<uint16_t> latin1_words(char32_t c)
{
    const uint8_t b = latin1_in_cp437[c - 0xA0];
    return b != 0 ? std::vector<uint16_t>{b} : std::vector<uint16_t>{};
}

// Every Latin-1 character, as UTF-8 and as the byte of ISO 8859-1: the
// ones code page 437 has come as its byte with no scan code (as the
// Alt-keypad gives them on DOS), the others as no key. The C locale's
// ASCII has none of them.
TEST(TerminalKeyDecoder, EachLatin1CharacterIsItsCodePage437ByteOrNoKey)
{
    const std::string c_locale = c_locale_codeset();
    for (char32_t c = 0xA0; c <= 0xFF; ++c) {
        char name[8];
        snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
        expect_in_any_reads(utf8_of(c), "UTF-8", latin1_words(c), name);
        expect_in_any_reads(std::string(1, static_cast<char>(c)), "ISO-8859-1", latin1_words(c), name);
        expect_in_any_reads(utf8_of(c), c_locale.c_str(), {}, name);
    }
}

// A byte string and the words it gives under UTF-8 and under the C locale.
struct TypedCase {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> utf8;
    std::vector<uint16_t> c_locale;
};

std::string bytes_from(int first, int last)
{
    std::string out;
    for (int b = first; b <= last; ++b) {
        out += static_cast<char>(b);
    }
    return out;
}

// No byte above 7Fh is an 8-bit control, and none but Esc itself gives Esc
// or Alt: the dialogs would take that Esc for "close".
TEST(TerminalKeyDecoder, CharactersBrokenSequencesAndControlBytesNeverBecomeEsc)
{
    const uint16_t q = 0x1071, a = 0x1E61, A = 0x1E41, P = 0x1950, esc = 0x011B;
    const uint16_t up = 0x4800, f1 = 0x3B00, f5 = 0x3F00, ctrl_up = 0x8D00, enter = 0x1C0D;
    // clang-format off
    const TypedCase cases[] = {
        {"e acute between letters", "a\xC3\xA9q", {a, 0x82, q}, {a, q}},
        {"u umlaut, sharp s, A umlaut", "\xC3\xBC\xC3\x9F\xC3\x84", {0x81, 0xE1, 0x8E}, {}},
        {"box and block characters", "\xE2\x94\x8C\xE2\x94\x80\xE2\x96\x88\xE2\x96\x93", {0xDA, 0xC4, 0xDB, 0xB2}, {}},
        {"pound, n tilde, Greek alpha", "\xC2\xA3\xC3\xB1\xCE\xB1", {0x9C, 0xA4, 0xE0}, {}},
        {"euro, CJK, em dash, ellipsis, emoji: no keys", "\xE2\x82\xAC\xE4\xB8\xAD\xE2\x80\x94\xE2\x80\xA6\xF0\x9F\x98\x80q",
         {q}, {q}},
        {"C1 code points as UTF-8", "\xC2\x80\xC2\x9B\xC2\x9F" "A", {A}, {A}},
        {"glyphs of control bytes (smiley, arrow left, note)", "\xE2\x98\xBA\xE2\x86\x90\xE2\x99\xAA", {}, {}},
        {"the whole of 80h-9Fh, then q", bytes_from(0x80, 0x9F) + "q", {q}, {q}},
        {"8-bit CSI and A", "\x9B" "A", {A}, {A}},
        {"8-bit SS3 and P", "\x8F" "P", {P}, {P}},
        {"8-bit OSC, text, ST, then q", "\x9D" "0;a\x9Cq", {0x0B30, 0x273B, a, q}, {0x0B30, 0x273B, a, q}},
        {"A0h-FFh alone", bytes_from(0xA0, 0xFF) + "q", {q}, {q}},
        {"a lead byte, then q", "\xC3q", {q}, {q}},
        {"a lead byte, then e acute", "\xC3\xC3\xA9", {0x82}, {}},
        {"half a euro, then Up", "\xE2\x82\x1B[A", {up}, {up}},
        {"half an emoji, then Enter", "\xF0\x9F\x98\r", {enter}, {enter}},
        {"overlong slash", "\xC0\xAF" "a", {a}, {a}},
        {"overlong Esc and CSI", "\xC0\x9B\xC1\x9B\xE0\x80\x9B\xF0\x80\x80\x9B" "A", {A}, {A}},
        {"a surrogate", "\xED\xA0\x80" "a", {a}, {a}},
        {"above 10FFFFh", "\xF4\x90\x80\x80\xF5\x80\x80\x80" "a", {a}, {a}},
        {"five- and six-byte forms", "\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80" "a", {a}, {a}},
        {"FEh and FFh", "\xFE\xFF" "a", {a}, {a}},
        {"Up, e acute, F1", "\x1B[A\xC3\xA9\x1BOP", {up, 0x82, f1}, {up, f1}},
        {"F5 and Ctrl-Up around sharp s", "\x1B[15~\xC3\x9F\x1B[1;5A", {f5, 0xE1, ctrl_up}, {f5, ctrl_up}},
        {"Alt-q, Alt-e acute: Alt-q's word, then no key", "\x1Bq\x1B\xC3\xA9", {0x1000}, {0x1000}},
        {"a sequence broken by e acute", "\x1B[1;\xC3\xA9q", {0x82, q}, {q}},
        {"a title with a curly quote (9Ch) and C1 bytes", "\x1B]0;\xE2\x80\x9C\x9B\x9C\x07q", {q}, {q}},
        {"a lone Esc at the end", "\xC3\xA9\x1B", {0x82, esc}, {esc}},
    };
    // clang-format on
    const std::string c_locale = c_locale_codeset();
    for (const TypedCase& c : cases) {
        expect_in_any_reads(c.bytes, "UTF-8", c.utf8, c.name);
        expect_in_any_reads(c.bytes, c_locale.c_str(), c.c_locale, c.name);
    }
}

// Esc right before a key is how a terminal sends Alt with it, so it is
// that key with Alt, as INT 16h 00h gives it on DOS: a letter's scan code
// with no character, 78h-83h for the row of digits, - and =, 68h-71h for
// F1-F10; a key that only the enhanced functions give with Alt, or a
// character beyond ASCII, is no key. Never Esc, which would close a
// dialog; only a lone Esc is Esc, and Esc twice quickly two Escs.
TEST(TerminalKeyDecoder, EscRightBeforeAKeyIsThatKeyWithAlt)
{
    const uint16_t q = 0x1071, esc = 0x011B;
    struct AltCase {
        const char* name;
        std::string bytes;
        std::vector<uint16_t> want;
    };
    // clang-format off
    const AltCase cases[] = {
        {"Alt-x", "\x1Bx", {0x2D00}},
        {"Alt-X, with Shift", "\x1BX", {0x2D00}},
        {"Alt-a, Alt-z, Alt-m, Alt-p", "\x1B" "a\x1Bz\x1Bm\x1Bp", {0x1E00, 0x2C00, 0x3200, 0x1900}},
        {"Alt-1, Alt-9, Alt-0", "\x1B" "1\x1B" "9\x1B" "0", {0x7800, 0x8000, 0x8100}},
        {"Alt--, Alt-=, Alt-! (Shift-1)", "\x1B-\x1B=\x1B!", {0x8200, 0x8300, 0x7800}},
        {"Alt-Space", "\x1B ", {0x3920}},
        {"Alt-F1, Alt-F10, Esc before the key's sequence", "\x1B\x1BOP\x1B\x1B[21~", {0x6800, 0x7100}},
        {"Alt-F1, Alt-F5, Alt-F10, Alt-F12 as xterm sends them", "\x1B[1;3P\x1B[15;3~\x1B[21;3~\x1B[24;3~",
         {0x6800, 0x6C00, 0x7100, 0x8C00}},
        {"Shift-F1, Ctrl-F1 as xterm sends them", "\x1B[1;2P\x1B[1;5P", {0x5400, 0x5E00}},
        {"Alt with ; / ' Enter Backspace Tab Up: no keys", "\x1B;\x1B/\x1B'\x1B\r\x1B\x7F\x1B\t\x1B\x1B[Aq", {q}},
        {"Alt-e acute, Alt-euro: no keys", "\x1B\xC3\xA9\x1B\xE2\x82\xACq", {q}},
        {"Esc, then half an e acute and q", "\x1B\xC3q", {q}},
        {"Esc twice quickly", "\x1B\x1B", {esc, esc}},
        {"a lone Esc", "\x1B", {esc}},
    };
    // clang-format on
    for (const char* term : {"xterm", "no-such-terminal"}) {
        for (const AltCase& c : cases) {
            expect_in_any_reads(c.bytes, "UTF-8", c.want, c.name, term);
        }
    }
}

// In a single-byte set each byte 80h-FFh is that set's character: code page
// 437's byte where it has it, else no key; never an 8-bit control.
TEST(TerminalKeyDecoder, InASingleByteSetEachByteIsThatSetsCharacter)
{
    const uint16_t q = 0x1071, A = 0x1E41;
    struct SetCase {
        const char* codeset;
        std::string bytes;
        std::vector<uint16_t> want;
    };
    // clang-format off
    const SetCase cases[] = {
        {"ISO-8859-1", bytes_from(0x80, 0x9F) + "q", {q}},
        {"ISO-8859-1", "\x9B" "A\x1B\xE9", {A}},  // Alt-e acute: no key
        {"ISO-8859-15", "\xA4\xBD\xE9", {0x82}},  // euro, oe: none; e acute
        {"CP1252", "\x80\x83\x85\x9F", {0x9F}},   // euro, f hook, ellipsis, Y umlaut
        {"KOI8-R", "\x80\x81\x8D\xC1q", {0xC4, 0xB3, 0xDB, q}},  // box, box, block, Cyrillic a
        {"no-such-set", "\xE9\x9B" "A", {A}},
    };
    // clang-format on
    for (const SetCase& c : cases) {
        expect_in_any_reads(c.bytes, c.codeset, c.want, "the bytes given");
    }
    // A terminal in code page 437 itself: every byte is itself.
    for (int b = 0x80; b <= 0xFF; ++b) {
        EXPECT_EQ(decoded("xterm", {std::string(1, static_cast<char>(b))}, true, "IBM437"),
                  (std::vector<uint16_t>{static_cast<uint16_t>(b)}))
            << b;
    }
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
