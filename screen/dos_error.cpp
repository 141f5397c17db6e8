#include "screen/dos_error.h"

#include "keyboard/keyboard.h"
#include "screen/text_block.h"
#include "screen/window.h"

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
inline constexpr char prompt[] = "       Press any key to continue";

struct ErrorText {
    const char* text;
    uint16_t size;
};

template <uint16_t N> constexpr ErrorText entry(const char (&text)[N])
{
    return ErrorText{text, N};
}

constexpr ErrorText dos_error_texts[] = {
    entry(error_1),  entry(error_2),  entry(error_3),  entry(error_4),  entry(error_5),  entry(error_6),
    entry(error_7),  entry(error_8),  entry(error_9),  entry(error_10), entry(error_11), entry(error_12),
    entry(error_13), entry(error_14), entry(error_15), entry(error_16), entry(error_17), entry(error_18),
};
constexpr uint16_t dos_error_count = sizeof(dos_error_texts) / sizeof(dos_error_texts[0]);
static_assert(dos_error_count == 18);
constexpr uint16_t unknown_error = 14;
// The longest text, with the box's indent, stays inside the frame.
static_assert(17 + sizeof(error_9) - 3 <= 64);

// Set while the box is up: a failed allocation for its own window must not
// ask for the box again.
bool box_showing = false;

platform::FarPtr message_of(const ErrorText& message)
{
    return platform::far_of_bytes(message.text, message.size);
}

}  // namespace

platform::FarPtr dos_error_message(uint16_t code)
{
    const bool known = code >= 1 && code <= dos_error_count;
    return message_of(dos_error_texts[(known ? code : unknown_error) - 1]);
}

void show_dos_error(uint8_t code)
{
    if (box_showing) {
        return;
    }
    box_showing = true;
    const uint8_t attribute = palette_a.entry[1];
    const bool opened = open_window(10, 15, 13, 65, attribute, attribute);
    box_showing = false;
    if (!opened) {
        return;
    }
    draw_frame();
    window_state.cursor_row = 11;
    window_state.cursor_col = 17;
    if (code >= 1 && code <= 18) {
        print_text(message_of(dos_error_texts[code - 1]), palette_a);
        print_text(platform::far_of(prompt), palette_a);
        keyboard::read_key();
    }
    close_window();
}

}  // namespace screen
