// The simulated PC's I/O ports and interrupt flag: two UARTs that behave as
// DOSBox 0.74's with serialN=dummy (measured there by
// tests/world_scenarios/host_stub_scenarios.py), the interrupt controller's mask, and
// plain bytes everywhere else; every OUT is recorded with the interrupt flag
// so that tests can check the order of a restore and that interrupts were
// off while DLAB was set. Also the resident host's signature and entries.
#include <stddef.h>
#include <stdint.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using platform::FarPtr;

constexpr uint8_t dlab = 0x80;
constexpr uint8_t ier_bits = 0x0F;
constexpr uint8_t mcr_bits = 0x1F;
constexpr uint8_t pic_mask_at_power_on = 0xF8;

// clang-format off
enum class Register : uint8_t { data, interrupt_enable, interrupt_id, line_control, modem_control,
                                // The order matters: each enumerator's value is the register's
                                // offset from the base, because register_of casts the address
                                // difference straight to this type (data is 0, scratch is 7).
                                line_status, modem_status, scratch };
// clang-format on

struct Uart {
    // Must stay the first member, since Ports builds its two UARTs by position from the base alone
    // and leaves the other members at their power-on values.
    uint16_t base = 0;
    uint8_t receive = 0x00;
    uint8_t interrupt_enable = 0x00;
    uint8_t interrupt_id = 0x01;
    uint8_t line_control = 0x03;
    uint8_t modem_control = 0x00;
    uint8_t line_status = 0x60;
    uint8_t modem_status = 0x00;
    uint8_t scratch = 0xFF;
    // The UART clock gives 115200 baud at divisor 1, and 115200 / 12 = 9600.
    uint16_t divisor = 12;  // 9600 baud
};

// All state of the simulated ports in one object, so that reset_uart can restore power-on by
// assigning a fresh one.
struct Ports {
    std::array<Uart, 2> uarts{Uart{sim::com1_base}, Uart{sim::com2_base}};
    // One byte for each 16-bit address, so no index needs a range check. The slots at the UARTs'
    // own addresses stay unused, as port and write_port turn to uart_at first.
    std::array<uint8_t, 0x10000> plain{};
    std::vector<sim::PortWrite> writes;
    bool interrupts_enabled = true;
    std::function<void()> interrupts_on_hook;
};

Ports& ports()
{
    static Ports instance;
    return instance;
}

// The UART that `address` belongs to, or nullptr.
Uart* uart_at(uint16_t address)
{
    for (Uart& u : ports().uarts) {
        if (address >= u.base && address < u.base + 8) {
            return &u;
        }
    }
    return nullptr;
}

// Accepts only the base itself: 3F9h lies within COM1 but is a fault here. As fault does not
// return, the dereference below never sees a null pointer.
Uart& uart_based(uint16_t base)
{
    Uart* u = uart_at(base);
    if (u == nullptr || u->base != base) {
        sim::detail::fault("no UART at that base: the sim has COM1 (3F8h) and COM2 (2F8h)");
    }
    return *u;
}

// The address must come from uart_at for the same UART, which keeps the difference within 0 to 7.
Register register_of(const Uart& u, uint16_t address)
{
    return static_cast<Register>(address - u.base);
}

void set_divisor_byte(Uart& u, bool high, uint8_t value)
{
    // Replaces one half and keeps the other: with divisor 000Ch, a high byte of 01h gives 010Ch.
    u.divisor = high ? static_cast<uint16_t>((u.divisor & 0x00FF) | value << 8)
                     : static_cast<uint16_t>((u.divisor & 0xFF00) | value);
}

uint8_t read_uart(const Uart& u, uint16_t address)
{
    const bool latch = (u.line_control & dlab) != 0;
    switch (register_of(u, address)) {
    case Register::data:
        return latch ? static_cast<uint8_t>(u.divisor & 0xFF) : u.receive;
    case Register::interrupt_enable:
        return latch ? static_cast<uint8_t>(u.divisor >> 8) : u.interrupt_enable;
    case Register::interrupt_id:
        return u.interrupt_id;
    case Register::line_control:
        return u.line_control;
    case Register::modem_control:
        return u.modem_control;
    case Register::line_status:
        return u.line_status;
    case Register::modem_status:
        return u.modem_status;
    case Register::scratch:
        return u.scratch;
    }
    return 0xFF;
}

// An OUT by the program, or with `hardware` the test setting what reads
// give, which reaches the registers that the program cannot write.
void write_uart(Uart& u, uint16_t address, uint8_t value, bool hardware)
{
    // DLAB redirects only offsets 0 and 1. It is taken from the line control as it stood before
    // this write, so setting or clearing it counts from the next access on.
    const bool latch = (u.line_control & dlab) != 0;
    switch (register_of(u, address)) {
    case Register::data:
        if (latch) {
            set_divisor_byte(u, false, value);
        } else if (hardware) {
            u.receive = value;
        }
        break;
    case Register::interrupt_enable:
        if (latch) {
            set_divisor_byte(u, true, value);
        } else {
            // The mask holds for set_port as well: FFh is kept as 0Fh.
            u.interrupt_enable = value & ier_bits;
        }
        break;
    case Register::interrupt_id:
        if (hardware) {
            u.interrupt_id = value;
        }
        break;
    case Register::line_control:
        u.line_control = value;
        break;
    case Register::modem_control:
        u.modem_control = value & mcr_bits;
        break;
    case Register::line_status:
        if (hardware) {
            u.line_status = value;
        }
        break;
    case Register::modem_status:
        if (hardware) {
            u.modem_status = value;
        }
        break;
    case Register::scratch:
        u.scratch = value;
        break;
    }
}

void write_port(uint16_t address, uint8_t value, bool hardware)
{
    if (Uart* u = uart_at(address)) {
        write_uart(*u, address, value, hardware);
    } else {
        ports().plain[address] = value;
    }
}

}  // namespace

namespace sim {

namespace detail {

void reset_uart()
{
    // Also drops the recorded writes and the hook, and turns the interrupt flag on.
    ports() = Ports{};
    ports().plain[pic_mask_port] = pic_mask_at_power_on;
}

}  // namespace detail

uint8_t port(uint16_t address)
{
    if (const Uart* u = uart_at(address)) {
        return read_uart(*u, address);
    }
    return ports().plain[address];
}

void set_port(uint16_t address, uint8_t value)
{
    write_port(address, value, true);
}

uint16_t divisor(uint16_t uart_base)
{
    return uart_based(uart_base).divisor;
}

void set_divisor(uint16_t uart_base, uint16_t value)
{
    // Goes round DLAB and leaves no entry in port_writes().
    uart_based(uart_base).divisor = value;
}

const std::vector<PortWrite>& port_writes()
{
    // This is the live list: a later OUT appends to it and may invalidate iterators and element
    // references taken from it.
    return ports().writes;
}

bool interrupts_enabled()
{
    return ports().interrupts_enabled;
}

void on_interrupts_on(std::function<void()> hook)
{
    ports().interrupts_on_hook = std::move(hook);
}

PlacedHost place_host(char port_digit, uint16_t segment, uint16_t entry_offset, bool good_signature)
{
    if (port_digit != '1' && port_digit != '2') {
        detail::fault("place_host: the host serves port '1' or '2'");
    }
    // Offsets wrap within the segment, as the 8086 computes them.
    PlacedHost host;
    host.handler = FarPtr{entry_offset, segment};
    // The cast does the wrapping: an entry offset of 0010h puts the signature at FFE0h, peek_key
    // at FFDCh and read_key at FFD8h.
    host.signature = FarPtr{static_cast<uint16_t>(entry_offset - host_signature.size()), segment};
    host.peek_key = FarPtr{static_cast<uint16_t>(host.signature.offset - 4), segment};
    host.read_key = FarPtr{static_cast<uint16_t>(host.signature.offset - 8), segment};

    std::string signature(host_signature);
    if (!good_signature) {
        // Turns the final '0' (30h) into '1' (31h), so only a comparison of all 48 bytes notices.
        signature.back() ^= 0x01;
    }
    for (size_t i = 0; i < signature.size(); ++i) {
        platform::far_write8(host.signature.plus(static_cast<uint16_t>(i)), static_cast<uint8_t>(signature[i]));
    }
    // A vector takes four bytes in segment 0, offset word first: 0Ch lies at 0030h, 0Bh at 002Ch.
    const FarPtr slot{static_cast<uint16_t>((port_digit == '1' ? 0x0C : 0x0B) * 4), 0};
    platform::far_write16(slot, host.handler.offset);
    platform::far_write16(slot.plus(2), host.handler.segment);
    if (good_signature) {
        place_entry(host.read_key, [] {
            platform::BiosRegisters r;
            r.ax = 0x0000;
            platform::bios_keyboard(r);
            return platform::FarCallResult{r.ax, r.zero_flag};
        });
        place_entry(host.peek_key, [] {
            platform::BiosRegisters r;
            r.ax = 0x0100;
            platform::bios_keyboard(r);
            return platform::FarCallResult{r.ax, r.zero_flag};
        });
    }
    return host;
}

void set_up_host_port(char port_digit, uint16_t divisor, uint8_t lcr)
{
    using platform::port_in;
    using platform::port_out;
    const uint16_t base = port_digit == '1' ? com1_base : com2_base;
    // COM1 uses IRQ 4 (bit 4 of the mask), COM2 IRQ 3 (bit 3).
    const uint8_t irq_bit = port_digit == '1' ? 0x10 : 0x08;
    platform::interrupts_off();
    // With DLAB set, the next two writes load the divisor. The line control must follow before the
    // interrupt enable byte, or that 01h would land in the divisor's high byte.
    port_out(base + 3, 0x80);
    port_out(base, static_cast<uint8_t>(divisor & 0xFF));
    port_out(base + 1, static_cast<uint8_t>(divisor >> 8));
    port_out(base + 3, lcr);
    port_out(base + 1, 0x01);
    // DTR (01h), RTS (02h) and OUT2 (08h).
    port_out(base + 4, 0x0B);
    // A clear bit lets the IRQ through, and the other IRQs keep their state: from F8h, COM1 gives
    // E8h and COM2 F0h.
    port_out(pic_mask_port, static_cast<uint8_t>(port_in(pic_mask_port) & ~irq_bit));
    platform::interrupts_on();
}

}  // namespace sim

namespace platform {

uint8_t port_in(uint16_t port)
{
    return sim::port(port);
}

void port_out(uint16_t port, uint8_t value)
{
    // Recorded before the write takes effect, and even when the register ignores the value, as the
    // line status does. set_port calls write_port directly and so stays out of the list.
    ports().writes.push_back(sim::PortWrite{port, value, ports().interrupts_enabled});
    write_port(port, value, false);
}

void interrupts_off()
{
    ports().interrupts_enabled = false;
}

void interrupts_on()
{
    ports().interrupts_enabled = true;
    // Runs on every call, even if interrupts were already on, and with the flag already set, so
    // OUTs made by the hook are recorded as made with interrupts enabled.
    if (ports().interrupts_on_hook) {
        ports().interrupts_on_hook();
    }
}

}  // namespace platform
