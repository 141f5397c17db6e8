#include "transfer/host_link.h"

#include "config/config_file.h"
#include "keyboard/keyboard.h"
#include "text/far_text.h"

namespace transfer {

// In the resident core, with restore_port: they are used after the driver.
[[gnu::section(".core.data")]] SerialState serial_state;

// The rows of 110 and 150 baud carry the divisors of those rates. After
// 38400 come the speeds of a 16550 today, 57600 and 115200; the last row
// reads the divisors 1152 and 1190 as 110 baud as well, so that a port set
// with either is detected too.
// clang-format off
const BaudEntry baud_table[] = {
    {1920, 1865, {'6', '0'}},           {1536, 1492, {'7', '5'}},
    {1047, 1017, {'1', '1', '0'}},      {768, 746, {'1', '5', '0'}},
    {384, 372, {'3', '0', '0'}},        {329, 318, {'3', '5', '0'}},
    {288, 279, {'4', '0', '0'}},        {256, 248, {'4', '5', '0'}},
    {192, 186, {'6', '0', '0'}},        {96, 93, {'1', '2', '0', '0'}},
    {48, 47, {'2', '4', '0', '0'}},     {24, 23, {'4', '8', '0', '0'}},
    {12, 12, {'9', '6', '0', '0'}},     {6, 6, {'1', '9', '2', '0', '0'}},
    {3, 3, {'3', '8', '4', '0', '0'}},  {2, 2, {'5', '7', '6', '0', '0'}},
    {1, 1, {'1', '1', '5', '2', '0', '0'}}, {1152, 1190, {'1', '1', '0'}},
};
// clang-format on
const uint8_t baud_table_rows = sizeof(baud_table) / sizeof(baud_table[0]);

namespace {

using platform::FarPtr;
using platform::port_in;
using platform::port_out;

constexpr uint16_t pic_mask_port = 0x21;
constexpr uint8_t dlab = 0x80;
constexpr uint16_t signature_size = sizeof(host_signature) - 1;

// UART registers by offset from the base port.
constexpr uint16_t divisor_low = 0;
constexpr uint16_t interrupt_enable = 1;
constexpr uint16_t divisor_high = 1;
constexpr uint16_t line_control = 3;
constexpr uint16_t modem_control = 4;

constexpr SerialPort ports[] = {{'1', 0x3F8, 0x0C}, {'2', 0x2F8, 0x0B}};

[[gnu::section(".core.text")]] FarPtr vector_slot(uint8_t vector)
{
    return FarPtr{static_cast<uint16_t>(vector * 4), 0};
}

// What lies `before` bytes ahead of the handler's entry, in its segment.
FarPtr before_entry(uint16_t before)
{
    const FarPtr entry = serial_state.saved_vector;
    return FarPtr{static_cast<uint16_t>(entry.offset - before), entry.segment};
}

// Whether a port's handler carries the signature; that port's vector,
// digit and base stay in serial_state.
bool find_host()
{
    for (const SerialPort& port : ports) {
        serial_state.saved_vector = platform::far_read_pointer(vector_slot(port.vector));
        serial_state.port = port;
        if (text::far_starts_with(before_entry(signature_size), host_signature, signature_size)) {
            return true;
        }
    }
    return false;
}

// Every setting from the line control byte alone, parity N included, so
// that a detection after another (the setup form's preview) keeps nothing
// of the one before.
void read_line_settings(uint8_t lcr)
{
    serial_state.data_bits = static_cast<char>('5' + (lcr & 0x03));
    serial_state.stop_bits = static_cast<char>('1' + ((lcr & 0x04) >> 2));
    serial_state.parity = 'N';
    if ((lcr & 0x18) == 0x18) {
        serial_state.parity = 'E';
    } else if ((lcr & 0x18) == 0x08) {
        serial_state.parity = 'O';
    }
}

const BaudEntry* find_rate(uint16_t divisor)
{
    for (uint8_t i = 0; i < baud_table_rows; ++i) {
        if (baud_table[i].divisor == divisor || baud_table[i].alt_divisor == divisor) {
            return &baud_table[i];
        }
    }
    return nullptr;
}

}  // namespace

HostFound find_host_port()
{
    if (!find_host()) {
        return HostFound::absent;
    }
    SerialState& s = serial_state;
    const uint16_t base = s.port.base;
    s.saved_ier = port_in(base + interrupt_enable);
    s.saved_mcr = port_in(base + modem_control);
    s.saved_lcr = port_in(base + line_control);

    platform::interrupts_off();
    port_out(base + line_control, s.saved_lcr | dlab);
    const uint8_t low = port_in(base + divisor_low);
    const uint8_t high = port_in(base + divisor_high);
    port_out(base + line_control, s.saved_lcr);
    platform::interrupts_on();
    s.saved_divisor = static_cast<uint16_t>(high << 8 | low);

    read_line_settings(s.saved_lcr);
    const BaudEntry* rate = find_rate(s.saved_divisor);
    if (rate == nullptr) {
        return HostFound::unknown_speed;
    }
    for (uint8_t i = 0; i < sizeof(rate->rate_text); ++i) {
        s.baud_text[i] = rate->rate_text[i];
    }
    s.saved_pic_mask = port_in(pic_mask_port);
    return HostFound::found;
}

HostFound detect_host()
{
    const HostFound found = find_host_port();
    if (found == HostFound::found) {
        keyboard::host_link.peek_key_entry = before_entry(signature_size + 4);
        keyboard::host_link.read_key_entry = before_entry(signature_size + 8);
    }
    return found;
}

// Interrupts stay held off over the whole restore, not just while DLAB is
// set: an interrupt that the UART or the mask raises for a byte waiting
// comes only once the host's vector is back, never into the driver's
// handler, in memory already freed.
[[gnu::section(".core.text")]] void restore_port()
{
    const SerialState& s = serial_state;
    const uint16_t base = s.port.base;
    const uint8_t lcr = port_in(base + line_control);
    platform::interrupts_off();
    port_out(base + line_control, lcr | dlab);
    port_out(base + divisor_low, static_cast<uint8_t>(s.saved_divisor & 0xFF));
    port_out(base + divisor_high, static_cast<uint8_t>(s.saved_divisor >> 8));
    port_out(base + line_control, lcr);
    port_out(base + interrupt_enable, s.saved_ier);
    port_out(base + modem_control, s.saved_mcr);
    port_out(base + line_control, s.saved_lcr);
    if (s.friendly != config::yes) {
        port_out(pic_mask_port, s.saved_pic_mask);
        platform::far_write_pointer(vector_slot(s.port.vector), s.saved_vector);
    }
    platform::interrupts_on();
}

}  // namespace transfer
