// The controlling terminal while brindext runs: its modes (raw, set and put
// back here), keys through libtermkey, the alternate screen, the
// terminal's size, and the signals that end or suspend the run.
// Everything it changes is put back by close(), which is safe to call more
// than once and from the simulated PC's fault handler.
#pragma once

#include <stdint.h>
#include <termios.h>

#include <deque>
#include <string>
#include <string_view>

#include "terminal/display.h"
#include "terminal/keys.h"

namespace terminal {

struct TerminalKind {
    Colours colours = Colours::none;
    // The locale's character set, which keys are typed in too.
    std::string codeset;
    bool utf8 = false;
    bool cursor_shapes = false;
    // False for a terminal that cannot place the cursor (TERM=dumb, a
    // printing terminal): no full screen can be drawn on it.
    bool addressable = true;
    // The terminfo entry the keys are read by; TERM unset or unknown reads
    // them as an xterm's, which every ANSI terminal's keys are close to.
    std::string key_term;
    // Sent after switching over and before putting back: the keypad's
    // application mode, as terminfo's keys are written for it.
    std::string keypad_on;
    std::string keypad_off;
};

// What the terminal can show: from TERM's terminfo entry, NO_COLOR and
// the locale (which setlocale() must have read already). TERM unset or
// unknown is taken for an ANSI terminal of 8 colours.
TerminalKind terminal_kind();

class Tty {
public:
    // Opens /dev/tty and switches it over; false with a reason.
    bool open(const TerminalKind& kind, std::string& error);
    void close();
    bool is_open() const { return fd_ >= 0; }

    void write(std::string_view bytes) const;
    // Columns and rows now.
    void size(int& columns, int& rows) const;
    // Whether the screen must be drawn whole: it was resized, or the
    // program was suspended and has come back, since the last call.
    bool take_redraw();

    // Acts on the signals that came: SIGINT, SIGTERM, SIGHUP and SIGQUIT
    // put the terminal back and end the process; SIGTSTP puts it back and
    // stops; SIGCONT switches it over again.
    void check_signals();

    // Waits up to `timeout_ms` (-1: without end) for keys and appends their
    // BIOS words. Returns early on a resize or a return from a suspend. The
    // terminal going away ends the process as SIGHUP would.
    void read_keys(int timeout_ms, std::deque<uint16_t>& words);

private:
    void switch_over() const;
    void put_back() const;
    void end_on_signal();
    void suspend();

    int fd_ = -1;
    struct termios saved_ = {};
    struct termios raw_ = {};
    KeyDecoder keys_;
    std::string keypad_on_;
    std::string keypad_off_;
};

}  // namespace terminal
