// The resident host and the serial port it owns: finding the host by the
// signature before its interrupt handler, reading the port's settings from
// the UART, and putting the port back after the driver program has run.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

namespace transfer {

// One of the two ports the host may own: its digit, its UART's base port
// and the interrupt vector its handler holds.
struct SerialPort {
    char digit = '1';
    uint16_t base = 0x3F8;
    uint8_t vector = 0x0C;
};

struct SerialState {
    char baud_text[7] = "1200";  // 2 to 6 digits; the seventh byte is never written
    char data_bits = '8';
    char parity = 'N';
    char stop_bits = '1';
    SerialPort port;
    uint8_t saved_ier = 0;
    uint8_t saved_mcr = 0;
    uint8_t saved_lcr = 0;
    uint8_t saved_pic_mask = 0;
    platform::FarPtr saved_vector;
    uint16_t saved_divisor = 0;
    char friendly = 'N';  // the chosen protocol's, copied before the driver runs
};
extern SerialState serial_state;

// One row: the divisors of the standard 1.8432 MHz UART clock and of the
// slower clock of some machines, and the rate as text (zero-padded, no NUL
// when six digits long).
struct BaudEntry {
    uint16_t divisor;
    uint16_t alt_divisor;
    char rate_text[6];
};
static_assert(sizeof(BaudEntry::rate_text) < sizeof(SerialState::baud_text));
extern const BaudEntry baud_table[];
extern const uint8_t baud_table_rows;

inline constexpr char host_signature[] = "Brindlecom RS232 Interrupt Handler, Version 2.10";
static_assert(sizeof(host_signature) - 1 == 48);

enum class HostFound : uint8_t {
    found,
    absent,         // no handler behind either vector carries the signature
    unknown_speed,  // the port's divisor (saved_divisor) is in no row
};

// Finds the host behind vector 0Ch (port 1), else 0Bh (port 2): saves the
// UART, the interrupt controller's mask and the vector; derives the
// settings (the rate only when its divisor is in a row). The port is as
// it was after.
[[nodiscard]] HostFound find_host_port();
// find_host_port, and once found, the host's keyboard entries for every
// key from then on.
[[nodiscard]] HostFound detect_host();

// Writes the UART back; unless the protocol is friendly (`friendly` 'Y'),
// also the mask and the vector; all with interrupts held off. Part of the
// resident core.
void restore_port();

}  // namespace transfer
