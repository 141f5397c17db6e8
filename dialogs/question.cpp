#include "dialogs/question.h"

#include "keyboard/keyboard.h"
#include "screen/window.h"

namespace dialogs {

namespace {

bool read_yes_no()
{
    for (;;) {
        const uint8_t answer = keyboard::read_key().character() & 0xDF;
        if (answer == 'Y') {
            return true;
        }
        if (answer == 'N') {
            return false;
        }
    }
}

}  // namespace

bool ask_yes_no(const screen::TextBlock& question)
{
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(question, true)) {
        return false;
    }
    const bool yes = read_yes_no();
    screen::close_windows_to(mark);
    return yes;
}

}  // namespace dialogs
