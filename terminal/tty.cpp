#include "terminal/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termkey.h>
#include <unistd.h>

extern "C" {  // the header declares C functions without saying so
#include <unibilium.h>
}

#include "terminal/keys.h"

namespace terminal {

namespace {

volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t resized = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

void on_ending_signal(int signal_number)
{
    ending_signal = signal_number;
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

TermKey* as_termkey(void* p)
{
    return static_cast<TermKey*>(p);
}

bool has_extended_string(const unibi_term* entry, const char* name)
{
    for (size_t i = 0; i < unibi_count_ext_str(entry); ++i) {
        if (strcmp(unibi_get_ext_str_name(entry, i), name) == 0) {
            return unibi_get_ext_str(entry, i) != nullptr;
        }
    }
    return false;
}

}  // namespace

TerminalKind terminal_kind()
{
    TerminalKind kind;
    const char* codeset = nl_langinfo(CODESET);
    kind.utf8 = codeset != nullptr && strcmp(codeset, "UTF-8") == 0;
    const char* term = getenv("TERM");
    unibi_term* entry = term != nullptr && *term != 0 ? unibi_from_term(term) : nullptr;
    if (entry == nullptr) {
        return kind;
    }
    const int colours = unibi_get_num(entry, unibi_max_colors);
    const char* no_color = getenv("NO_COLOR");
    if (no_color == nullptr || *no_color == 0) {
        kind.colours = colours >= 16 ? Colours::sixteen : colours >= 8 ? Colours::eight : Colours::none;
    }
    kind.cursor_shapes = has_extended_string(entry, "Ss");
    unibi_destroy(entry);
    return kind;
}

bool Tty::open(std::string& error)
{
    fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error = "brindext needs a terminal (no /dev/tty)";
        return false;
    }
    TermKey* tk = termkey_new(fd_, 0);
    if (tk == nullptr) {
        ::close(fd_);
        fd_ = -1;
        error = "the terminal's keys cannot be read (libtermkey)";
        return false;
    }
    termkey_set_canonflags(tk, termkey_get_canonflags(tk) | TERMKEY_CANON_DELBS);
    termkey_ = tk;
    for (const int s : ending_signals) {
        catch_signal(s, on_ending_signal);
    }
    catch_signal(SIGWINCH, on_resize);
    write("\x1b[?1049h\x1b[0m\x1b[2J");
    return true;
}

void Tty::close()
{
    if (fd_ < 0) {
        return;
    }
    write("\x1b[0m\x1b[2J\x1b[?25h\x1b[0 q\x1b[?1049l");
    termkey_destroy(as_termkey(termkey_));  // puts the terminal's modes back
    termkey_ = nullptr;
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

bool Tty::take_resize()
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
    _exit(128 + s);
}

void Tty::read_keys(int timeout_ms, std::deque<uint16_t>& words)
{
    TermKey* tk = as_termkey(termkey_);
    for (;;) {
        if (ending_signal != 0) {
            end_on_signal();
        }
        TermKeyKey key;
        TermKeyResult result;
        bool got = false;
        while ((result = termkey_getkey(tk, &key)) == TERMKEY_RES_KEY) {
            const BiosKeys keys = bios_keys(key);
            words.insert(words.end(), keys.words, keys.words + keys.count);
            got = true;
        }
        if (got || resized != 0) {
            return;
        }
        // A lone Esc is told from the start of a sequence by a short wait.
        const bool partial = result == TERMKEY_RES_AGAIN;
        struct pollfd p = {fd_, POLLIN, 0};
        const int ready = poll(&p, 1, partial ? termkey_get_waittime(tk) : timeout_ms);
        if (ready < 0) {
            continue;  // a signal: the loop's head sees it
        }
        if (ready == 0) {
            if (!partial) {
                return;
            }
            if (termkey_getkey_force(tk, &key) == TERMKEY_RES_KEY) {
                const BiosKeys keys = bios_keys(key);
                words.insert(words.end(), keys.words, keys.words + keys.count);
                return;
            }
            continue;
        }
        if ((p.revents & (POLLHUP | POLLERR)) != 0 || termkey_advisereadable(tk) == TERMKEY_RES_EOF) {
            ending_signal = SIGHUP;
        }
    }
}

}  // namespace terminal
