// Keys as the terminal library decodes them, turned into the BIOS key
// words (scan code high, character low) that the program reads from INT 16h.
#pragma once

#include <stdint.h>

#include <termkey.h>

#include <deque>
#include <string_view>

#include "terminal/text_input.h"

namespace terminal {

// A key as the BIOS gives it. A terminal sends Alt-x as Esc, then x, so
// Esc typed quickly before x is Alt-x too: its BIOS word, which no dialog
// acts on. Only Esc typed twice quickly gives two words, two Escs.
struct BiosKeys {
    uint16_t words[2] = {};
    uint8_t count = 0;
};

BiosKeys bios_keys(const TermKeyKey& key);

// Stands between the terminal's bytes and the key decoder. An escape
// sequence longer than any key's (a paste, line noise) or broken by a
// control character is thrown away whole, so that it can neither fill the
// decoder's buffer nor reach a field as typed characters.
class SequenceGuard {
public:
    enum class Verdict : uint8_t {
        pass,             // the byte goes to the decoder
        drop,             // it is thrown away
        drop_held,        // it is, and so is what the decoder holds
        pass_after_held,  // what the decoder holds is thrown away; the byte goes on
    };
    static constexpr uint8_t longest_sequence = 32;  // bytes; a key's are 16 at most

    Verdict take(uint8_t byte);
    // Whether the decoder holds the start of a sequence (more than a lone Esc).
    bool in_sequence() const { return state_ == State::sequence || state_ == State::string; }
    void reset() { state_ = State::ground; }

private:
    enum class State : uint8_t {
        ground,
        escape,                 // Esc came
        sequence,               // Esc [ or Esc O and its bytes so far
        string,                 // a control string so far
        discarding,             // the rest of an over-long sequence
        discarding_string,      // the rest of an over-long control string
        discarding_string_end,  // its Esc came: \ ends it
    };
    Verdict grown(State discarding);

    State state_ = State::ground;
    uint8_t length_ = 0;
};

// The terminal's bytes into BIOS key words, through libtermkey fed by hand
// (no terminal of its own: the caller owns the file and its modes). Bytes
// above 7Fh never reach libtermkey, which would read 80h-9Fh as 8-bit
// controls (an Esc and a key): they are characters of the locale's set,
// and one that code page 437 has arrives as its byte.
class KeyDecoder {
public:
    // `term` names the terminfo entry of the keys; one that is not there
    // leaves the ANSI (xterm-like) sequences, which are always known.
    // `codeset` is the locale's character set (nl_langinfo(CODESET)).
    bool open(const char* term, const char* codeset);
    void close();
    ~KeyDecoder() { close(); }

    // Appends the words of the keys that `bytes` complete.
    void push(std::string_view bytes, std::deque<uint16_t>& words);
    // Whether bytes are held that a short wait may yet make a key (a lone Esc).
    bool holds_partial() const { return partial_; }
    int wait_ms() const;
    // The wait is over: a lone Esc is Esc; the start of a sequence is dropped.
    void finish_wait(std::deque<uint16_t>& words);

private:
    void take_keys(std::deque<uint16_t>& words);
    void take_held(std::deque<uint16_t>& words);
    void take_character(uint8_t byte, std::deque<uint16_t>& words);
    void drop_held();

    TermKey* termkey_ = nullptr;
    SequenceGuard guard_;
    TextDecoder text_;
    bool partial_ = false;
    bool alt_ = false;  // an Esc came right before the character under way
};

}  // namespace terminal
