/*
 * Wraps a yes/no read between a window mark and the return to it, so windows opened earlier stay
 * open.
 */
#include "dialogs/question.h"

#include "keyboard/keyboard.h"
#include "screen/window.h"

namespace dialogs {

bool ask_yes_no(const screen::TextBlock& question)
{
    const screen::WindowMark mark = screen::window_mark();
    if (!screen::show_text_block(question, true)) {
        return false;
    }
    const bool yes = keyboard::read_yes_no();
    screen::close_windows_to(mark);
    return yes;
}

}  // namespace dialogs
