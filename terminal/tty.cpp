/*
 * Holds the controlling terminal in raw mode on its alternate screen and turns what is typed into
 * key words. The signal handlers only set flags; check_signals() acts on them later in ordinary
 * code, where writing escapes and changing modes is allowed. open() saves the terminal's modes
 * before switch_over() first changes them, and put_back() restores them on close, on suspend and
 * before the process ends by a signal. read_keys() drives it all: each turn of its loop looks at
 * the flags, polls, then hands the bytes to the key decoder.
 */
#include "terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern "C" {  // the header declares C functions without saying so
#include <unibilium.h>
}

namespace terminal {

namespace {

// Written by handlers and read by the main code: sig_atomic_t makes each store whole, volatile
// makes each check read the flag afresh.
volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr char fallback_term[] = "xterm";
constexpr size_t read_chunk = 4096;
constexpr cc_t ctrl_c = 0x03;
constexpr cc_t ctrl_z = 0x1A;

// CAN first: it ends any sequence that an interrupted write left open.
constexpr char enter_screen[] = "\x1b[?1049h\x1b[0m\x1b[2J";
// Also shows the cursor and resets its shape, whatever was drawn before.
constexpr char leave_screen[] = "\x18\x1b[0m\x1b[2J\x1b[?25h\x1b[0 q\x1b[?1049l";

// A second ending signal before the check replaces the first, and the process then ends by the
// later one.
void on_ending_signal(int signal_number)
{
    ending_signal = signal_number;
}

void on_suspend(int)
{
    suspend_asked = 1;
}

void on_continue(int)
{
    continued = 1;
}

void on_resize(int)
{
    resized = 1;
}

// No SA_RESTART: a signal ends the poll() that waits for keys.
void catch_signal(int signal_number, void (*handler)(int))
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Extended capabilities have no number in unibilium's enum, so they are searched by name; a name
// listed without a value counts as missing.
bool has_extended_string(const unibi_term* entry, const char* name)
{
    for (size_t i = 0; i < unibi_count_ext_str(entry); ++i) {
        if (strcmp(unibi_get_ext_str_name(entry, i), name) == 0) {
            return unibi_get_ext_str(entry, i) != nullptr;
        }
    }
    return false;
}

// A capability as bytes to send: terminfo's delays ($<5>) are for the
// library that pads, and are left out.
std::string string_of(const unibi_term* entry, enum unibi_string which)
{
    const char* s = unibi_get_str(entry, which);
    std::string out;
    for (; s != nullptr && *s != 0; ++s) {
        const char* end = s[0] == '$' && s[1] == '<' ? strchr(s, '>') : nullptr;
        if (end != nullptr) {
            // The loop's own step then passes the '>': "A$<5>B" gives "AB". A "$<" that is never
            // closed is kept as text.
            s = end;
        } else {
            out += *s;
        }
    }
    return out;
}

// Keys as typed, each one byte or a sequence, Ctrl-C and Ctrl-Z as signals.
struct termios raw_modes(const struct termios& saved)
{
    struct termios raw = saved;
    // Without ICRNL, Enter arrives as 0Dh, distinct from Ctrl-J's 0Ah; without IXON, Ctrl-S and
    // Ctrl-Q come as keys instead of halting output.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | ICRNL | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_cc[VINTR] = ctrl_c;
    raw.c_cc[VSUSP] = ctrl_z;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

}  // namespace

TerminalKind terminal_kind()
{
    TerminalKind kind;
    const char* codeset = nl_langinfo(CODESET);
    kind.codeset = codeset != nullptr ? codeset : "";
    kind.utf8 = kind.codeset == "UTF-8";
    const char* no_color = getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset.
    const bool colours_allowed = no_color == nullptr || *no_color == 0;
    const char* term = getenv("TERM");
    unibi_term* entry = term != nullptr && *term != 0 ? unibi_from_term(term) : nullptr;
    if (entry == nullptr) {
        kind.colours = colours_allowed ? Colours::eight : Colours::none;
        kind.key_term = fallback_term;
        return kind;
    }
    kind.key_term = term;
    // A missing number is -1 and ends as none; 8 gives eight, 256 gives sixteen.
    const int colours = unibi_get_num(entry, unibi_max_colors);
    if (colours_allowed) {
        kind.colours = colours >= 16 ? Colours::sixteen : colours >= 8 ? Colours::eight : Colours::none;
    }
    kind.cursor_shapes = has_extended_string(entry, "Ss");
    kind.addressable = unibi_get_str(entry, unibi_cursor_address) != nullptr && !unibi_get_bool(entry, unibi_hard_copy);
    kind.keypad_on = string_of(entry, unibi_keypad_xmit);
    kind.keypad_off = string_of(entry, unibi_keypad_local);
    // Only now, since the strings read above belong to the entry; string_of() has copied them.
    unibi_destroy(entry);
    return kind;
}

bool Tty::open(const TerminalKind& kind, std::string& error)
{
    fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error = "brindext needs a terminal (no /dev/tty)";
        return false;
    }
    if (tcgetattr(fd_, &saved_) != 0 || !keys_.open(kind.key_term.c_str(), kind.codeset.c_str())) {
        ::close(fd_);
        fd_ = -1;
        error = "the terminal's keys cannot be read";
        return false;
    }
    raw_ = raw_modes(saved_);
    keypad_on_ = kind.keypad_on;
    keypad_off_ = kind.keypad_off;
    // Handlers go in before the switch, so that a signal arriving in between cannot kill the
    // process with the terminal left raw.
    for (const int s : ending_signals) {
        catch_signal(s, on_ending_signal);
    }
    catch_signal(SIGTSTP, on_suspend);
    catch_signal(SIGCONT, on_continue);
    catch_signal(SIGWINCH, on_resize);
    switch_over();
    return true;
}

void Tty::switch_over() const
{
    tcsetattr(fd_, TCSADRAIN, &raw_);
    write(enter_screen);
    write(keypad_on_);
}

void Tty::put_back() const
{
    write(keypad_off_);
    write(leave_screen);
    // Modes last: TCSADRAIN first lets the leaving sequences go out, and keeps keys typed ahead.
    tcsetattr(fd_, TCSADRAIN, &saved_);
}

void Tty::close()
{
    if (fd_ < 0) {
        return;
    }
    put_back();
    keys_.close();
    ::close(fd_);
    fd_ = -1;
}

void Tty::write(std::string_view bytes) const
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Any other failure drops the rest without a report.
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void Tty::size(int& columns, int& rows) const
{
    struct winsize ws;
    memset(&ws, 0, sizeof ws);
    if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) {
        columns = screen_columns;
        rows = screen_rows;
        return;
    }
    columns = ws.ws_col;
    rows = ws.ws_row;
}

// The flag must be taken before the next read_keys(), which returns at once while it is set.
bool Tty::take_redraw()
{
    const bool was = resized != 0;
    resized = 0;
    return was;
}

void Tty::end_on_signal()
{
    const int s = ending_signal;
    close();
    signal(s, SIG_DFL);
    raise(s);
    // Reached only if raise() returns; the status is the shell's form, 143 for SIGTERM (15).
    _exit(128 + s);
}

// Stops as SIGTSTP's own action would, with the terminal as the shell
// left it; SIGCONT then brings the screen back.
void Tty::suspend()
{
    put_back();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // The process stops inside raise() and goes on here after SIGCONT, whose handler has set
    // `continued`.
    catch_signal(SIGTSTP, on_suspend);
}

void Tty::check_signals()
{
    if (ending_signal != 0) {
        end_on_signal();
    }
    if (suspend_asked != 0) {
        suspend_asked = 0;
        suspend();
    }
    // Tested after the suspend, so that the same call that stopped also switches the screen back.
    if (continued != 0) {
        // Whether we stopped ourselves or were stopped from outside, the
        // shell has had the terminal: its modes and screen are ours again.
        continued = 0;
        switch_over();
        resized = 1;
    }
}

void Tty::read_keys(int timeout_ms, std::deque<uint16_t>& words)
{
    // Words already queued by the caller do not end the wait; only newly appended ones do.
    const size_t had = words.size();
    for (;;) {
        check_signals();
        if (words.size() != had || resized != 0) {
            return;
        }
        // A lone Esc is told from the start of a sequence by a short wait.
        const bool partial = keys_.holds_partial();
        struct pollfd p = {fd_, POLLIN, 0};
        const int ready = poll(&p, 1, partial ? keys_.wait_ms() : timeout_ms);
        if (ready < 0) {
            continue;  // a signal: the loop's head sees it
        }
        if (ready == 0) {
            if (!partial) {
                return;
            }
            // The wait ran out inside a sequence: the decoder settles what it holds, and the
            // loop's head returns if that gave words.
            keys_.finish_wait(words);
            continue;
        }
        char bytes[read_chunk];
        // A hangup or error without input counts as end of file; input still waiting is read
        // first.
        const ssize_t n = (p.revents & POLLIN) != 0 ? ::read(fd_, bytes, sizeof bytes) : 0;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            ending_signal = SIGHUP;  // the terminal went away
            continue;
        }
        keys_.push(std::string_view(bytes, static_cast<size_t>(n)), words);
    }
}

}  // namespace terminal
