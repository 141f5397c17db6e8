// The controlling terminal while brindext runs: raw keys through libtermkey,
// the alternate screen, the terminal's size, and the signals that end the
// run. Everything it changes is put back by close(), which is safe to call
// more than once and from the simulated PC's fault handler.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <string_view>

#include "terminal/display.h"

namespace terminal {

struct TerminalKind {
    Colours colours = Colours::none;
    bool utf8 = false;
    bool cursor_shapes = false;
};

// What the terminal can show: from TERM's terminfo entry, NO_COLOR and
// the locale (which setlocale() must have read already).
TerminalKind terminal_kind();

class Tty {
public:
    // Opens /dev/tty and switches it over; false with a reason.
    bool open(std::string& error);
    void close();
    bool is_open() const { return fd_ >= 0; }

    void write(std::string_view bytes) const;
    // Columns and rows now.
    void size(int& columns, int& rows) const;
    // Whether the size changed since the last call.
    bool take_resize();

    // Waits up to `timeout_ms` (-1: without end) for keys and appends their
    // BIOS words. Returns early on a resize. SIGINT, SIGTERM and SIGHUP, or
    // the terminal going away, close the terminal and end the process.
    void read_keys(int timeout_ms, std::deque<uint16_t>& words);

private:
    void end_on_signal();

    int fd_ = -1;
    void* termkey_ = nullptr;
};

}  // namespace terminal
