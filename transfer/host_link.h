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
    char baud_text[6] = "1200";  // 2 to 5 digits; the sixth byte is never written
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
// when five digits long).
struct BaudEntry {
    uint16_t divisor;
    uint16_t alt_divisor;
    char rate_text[5];
};
extern const BaudEntry baud_table[];
extern const uint8_t baud_table_rows;

inline constexpr char host_signature[] = "Brindlecom RS232 Interrupt Handler, Version 2.10";
static_assert(sizeof(host_signature) - 1 == 48);

// Finds the host behind vector 0Ch (port 1), else 0Bh (port 2); saves the
// UART, the interrupt controller's mask and the vector; derives the
// settings; sets the host's keyboard entries. Fails, with the port as it
// was, when no host is found or its divisor is in no row of the table.
bool detect_host();

// Writes the UART back; unless the protocol is friendly (`friendly` 'Y'),
// also the mask and the vector. Part of the resident core.
void restore_port();

}  // namespace transfer
