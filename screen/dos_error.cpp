#include "screen/dos_error.h"

#include "keyboard/keyboard.h"
#include "screen/state.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "text/text.h"

namespace screen {

namespace {

// Each text is followed by CR LF, so that the prompt starts on the next row.
inline constexpr char error_1[] = "INTERNAL ERROR: Invalid function number\r\n";
inline constexpr char error_2[] = "File not found\r\n";
inline constexpr char error_3[] = "Path not found\r\n";
inline constexpr char error_4[] = "Too many files open\r\n";
inline constexpr char error_5[] = "Access denied\r\n";
inline constexpr char error_6[] = "INTERNAL ERROR: Invalid handle\r\n";
inline constexpr char error_7[] = "Memory control blocks destroyed\r\n";
inline constexpr char error_8[] = "Insufficient memory\r\n";
inline constexpr char error_9[] = "INTERNAL ERROR: Invalid memory block address\r\n";
inline constexpr char error_10[] = "Invalid environment\r\n";
inline constexpr char error_11[] = "Invalid format\r\n";
inline constexpr char error_12[] = "Invalid access code\r\n";
inline constexpr char error_13[] = "Invalid data\r\n";
inline constexpr char error_14[] = "UNKNOWN ERROR\r\n";
inline constexpr char error_15[] = "Invalid drive specification\r\n";
inline constexpr char error_16[] = "Attempt to remove current directory\r\n";
inline constexpr char error_17[] = "Not same device\r\n";
inline constexpr char error_18[] = "No more files to be found\r\n";
// The critical errors that the program's own handler fails a call with.
// Those the user can act on have their own text (insert a disk, remove the
// write protection, format it); a damaged disk and a driver's fault show
// as general failure.
inline constexpr char error_19[] = "Disk write-protected\r\n";
inline constexpr char error_21[] = "Drive not ready\r\n";
inline constexpr char error_23[] = "Data error (CRC)\r\n";
inline constexpr char error_26[] = "Unknown media type\r\n";
inline constexpr char error_31[] = "General failure\r\n";
// Its seven leading blanks are a repeat escape (FF n c): the same cells.
inline constexpr char prompt[] = "\xFF\x07 Press any key to continue";

// The texts one after another, each with its NUL, in the order of their
// numbers below: the n-th is found by stepping over n texts, which costs
// fewer bytes than a table of pointers to them.
template <uint16_t... Sizes>
constexpr JoinedText<(Sizes + ...)> join_messages(const char (&... pieces)[Sizes])
{
    JoinedText<(Sizes + ...)> joined;
    uint16_t at = 0;
    const auto append = [&](const auto& piece) {
        for (uint16_t i = 0; i < sizeof(piece); ++i) {
            joined.text[at++] = piece[i];
        }
    };
    (append(pieces), ...);
    return joined;
}

inline constexpr auto messages = join_messages(
    error_1, error_2, error_3, error_4, error_5, error_6, error_7, error_8, error_9, error_10, error_11, error_12,
    error_13, error_14, error_15, error_16, error_17, error_18, error_19, error_21, error_23, error_26, error_31);
constexpr uint8_t general_failure_text = 22;

// For the checks below: where text `n` starts in `messages`, and whether
// the text there is `expected`.
constexpr uint16_t message_start(uint8_t n)
{
    uint16_t at = 0;
    for (; n > 0; --n) {
        while (messages.text[at] != 0) {
            ++at;
        }
        ++at;
    }
    return at;
}
template <uint16_t N>
constexpr bool message_is(uint8_t n, const char (&expected)[N])
{
    const uint16_t at = message_start(n);
    for (uint16_t i = 0; i < N; ++i) {
        if (messages.text[at + i] != expected[i]) {
            return false;
        }
    }
    return true;
}
constexpr uint8_t message_count = 23;
static_assert(message_start(message_count) == sizeof(messages.text));
static_assert(message_is(0, error_1) && message_is(17, error_18) && message_is(18, error_19) &&
              message_is(19, error_21) && message_is(20, error_23) && message_is(21, error_26) &&
              message_is(general_failure_text, error_31));

// Each code's text, by its number in `messages`.
// clang-format off
constexpr uint8_t code_messages[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,  // codes 1 to 18
    18,                    // write-protected
    general_failure_text,  // unknown unit
    19,                    // not ready
    general_failure_text,  // unknown command
    20,                    // data error
    general_failure_text,  // bad request length
    general_failure_text,  // seek error
    21,                    // unknown media type
    general_failure_text,  // sector not found
    general_failure_text,  // printer out of paper
    general_failure_text,  // write fault
    general_failure_text,  // read fault
    general_failure_text,  // general failure
};
// clang-format on
constexpr uint8_t last_code = sizeof(code_messages);
static_assert(last_code == platform::dos_error::general_failure);
static_assert([] {
    for (const uint8_t number : code_messages) {
        if (number >= message_count) {
            return false;
        }
    }
    return true;
}());
constexpr uint8_t unknown_error = 14;

// The box: framed, its text two columns in from the frame, the prompt on
// the row below the text.
constexpr Rect box{10, 15, 13, 65};
constexpr Position text_start{11, 17};
// The longest text, with the box's indent, stays inside the frame.
static_assert(text_start.col + sizeof(error_9) - 3 <= box.right - 1);

// The box's top frame line: the name from the text's column with a blank
// either side, so that frame cells stay at both ends.
constexpr uint8_t frame_row = box.top;
constexpr uint8_t name_column = text_start.col;
constexpr uint16_t name_most = box.right - 1 - 1 - name_column - 1;
static_assert(name_most == 45);

void draw_name(const char* name)
{
    window_state.cursor_row = frame_row;
    window_state.cursor_col = name_column;
    print_blanks(1);
    print_end_of(name, name_most);
    print_blanks(1);
}

// The text of `code`, 1 to last_code.
platform::FarPtr message_of(uint16_t code)
{
    const char* text = messages.text;
    for (uint8_t n = code_messages[code - 1]; n > 0; --n) {
        text += text::length(text) + 1;
    }
    return platform::far_of_bytes(text, static_cast<uint16_t>(text::length(text) + 1));
}

}  // namespace

platform::FarPtr dos_error_message(uint16_t code)
{
    const bool known = code >= 1 && code <= last_code;
    return message_of(known ? code : unknown_error);
}

void show_dos_error(uint8_t code, const char* name)
{
    if (state.box_showing) {
        return;
    }
    state.box_showing = true;
    const uint8_t attribute = palette_a.field();
    const bool opened = open_window(box, attribute, attribute);
    state.box_showing = false;
    if (!opened) {
        return;
    }
    draw_frame();
    if (name != nullptr) {
        draw_name(name);
    }
    window_state.cursor_row = text_start.row;
    window_state.cursor_col = text_start.col;
    if (code >= 1 && code <= last_code) {
        print_text(message_of(code), palette_a);
        print_text(platform::far_of(prompt), palette_a);
        keyboard::read_key();
    }
    close_window();
}

bool show_critical_error(uint16_t error)
{
    if (!platform::dos_error::is_critical(error)) {
        return false;
    }
    show_dos_error(static_cast<uint8_t>(error));
    return true;
}

}  // namespace screen
