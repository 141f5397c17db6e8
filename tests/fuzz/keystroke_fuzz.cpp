// A storm of keys into the whole program on the simulated PC, in setup mode
// or in transfer mode over a resident host, then Esc, Esc and N until it ends.
// At the end: no sim fault, the program's exit code (2 for a transfer
// that started no driver, else 0), every window
// closed (the screen as before, every save area given back, no file open),
// BRINDEXT.DAT 4,159 bytes with the right header (untouched by a transfer),
// the port as it was before the run, and every tail a child got at most
// 125 characters, ended by CR.
//
// Input: the mode (bits 0-1: setup, /U, /D; bit 2: /B; bit 3: the host on
// COM2), the line settings (LCR), a row of the baud table; then the keys,
// little-endian words, at most 600.
#include <string.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "tests/fuzz/fuzz_pc.h"
#include "transfer/host_link.h"

namespace {

std::string configuration()
{
    config::ProtocolRecord table[config::slot_count];
    for (config::ProtocolRecord& r : table) {
        r = config::default_record;
    }
    const struct {
        const char* name;
        char friendly;
        const char* send;
        char send_global;
        const char* receive;
        char receive_global;
    } slots[] = {
        {"Zmodem", 'N', "CHILD.COM port %C speed %B sz %F", 'N', "CHILD.COM rz %f", 'N'},
        {"Kermit", 'Y', "CHILD %D%P%S send %F %F", 'Y', "CHILD receive %X%f", 'Y'},
        {"Batch", 'N', "%$ /C CHILD %F", 'N', "child.com %F", 'N'},
    };
    for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i) {
        strcpy(table[i].name, slots[i].name);
        table[i].friendly = slots[i].friendly;
        strcpy(table[i].send.command, slots[i].send);
        table[i].send.global_allowed = slots[i].send_global;
        strcpy(table[i].receive.command, slots[i].receive);
        table[i].receive.global_allowed = slots[i].receive_global;
    }
    std::string file(config::header_text, config::header_text_size);
    file.resize(config::header_size, '\0');
    file.append(reinterpret_cast<const char*>(table), sizeof table);
    return file;
}

std::vector<sim::ChildRun> children;

// A driver that leaves the port at another rate, as drivers do.
uint8_t child(const sim::ChildRun& run)
{
    children.push_back(run);
    for (const uint16_t base : {sim::com1_base, sim::com2_base}) {
        platform::port_out(base + 3, 0x80);
        platform::port_out(base, 1);
        platform::port_out(base + 1, 0);
        platform::port_out(base + 3, 0x03);
    }
    return 0;
}

struct PortState {
    uint16_t divisor = 0;
    uint8_t lcr = 0;
    uint8_t ier = 0;
    uint8_t mcr = 0;
    bool operator==(const PortState&) const = default;
};

PortState port_state(uint16_t base)
{
    return PortState{sim::divisor(base), sim::port(base + 3), sim::port(base + 1), sim::port(base + 4)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const uint8_t lcr = input.byte() & 0x7F;
    const transfer::BaudEntry& rate = transfer::baud_table[input.byte() % transfer::baud_table_rows];
    std::vector<uint16_t> keys = input.words();
    if (keys.size() > 600) {
        keys.resize(600);
    }
    // Esc leaves a form and then the menu; N answers a question that
    // takes only Y or N.
    for (int i = 0; i < 20; ++i) {
        keys.insert(keys.end(), {fuzz::esc_key, fuzz::esc_key, fuzz::typed('N')});
    }

    fuzz::fresh_pc(false);
    const char* tails[] = {"", " /U", " /D", " /U"};
    std::string tail = tails[mode & 3];
    if ((mode & 4) != 0) {
        tail += " /B";
    }
    sim::set_command_tail(tail);
    const bool transfer = !tail.empty() && tail[2] != 'B';
    const std::string file = configuration();
    fuzz::write_file("BRINDEXT.DAT", file);
    fuzz::write_file("CHILD.COM", "child");
    const uint16_t base = (mode & 8) != 0 ? sim::com2_base : sim::com1_base;
    sim::place_host((mode & 8) != 0 ? '2' : '1', sim::host_segment, 0x0100);
    sim::set_port(base + 3, lcr);
    sim::set_divisor(base, rate.divisor);
    const PortState port_before = port_state(base);
    const uint8_t mask_before = sim::port(sim::pic_mask_port);
    children.clear();
    sim::set_child(child);
    fuzz::fill_screen_pattern();
    const std::string before = fuzz::screen_bytes();
    const uint16_t cursor_before = sim::cursor_position();

    fuzz::check(fuzz::with_keys(keys, app::start), "the program ends on Esc and N");
    // 0: setup ended or a driver ran; 2: a transfer that started none.
    const uint8_t code = !transfer || !children.empty() ? 0 : 2;
    fuzz::check(sim::terminated() && sim::exit_code() == code, "the program's exit code",
                std::to_string(sim::exit_code()));
    fuzz::check(fuzz::screen_bytes() == before, "the screen after the program");
    fuzz::check(sim::cursor_position() == cursor_before, "the cursor after the program");
    fuzz::check(sim::allocated_blocks() == 0, "every window closed");
    fuzz::check(sim::open_handles() == 0, "every file closed");
    const std::string after = fuzz::read_file("BRINDEXT.DAT");
    if (transfer) {
        fuzz::check(after == file, "a transfer leaves BRINDEXT.DAT alone");
    } else {
        fuzz::check(after.size() == config::file_size, "BRINDEXT.DAT's size");
        fuzz::check(after.compare(0, config::header_size, file, 0, config::header_size) == 0, "BRINDEXT.DAT's header");
    }
    fuzz::check(port_state(base) == port_before, "the port as before the run");
    fuzz::check(sim::port(sim::pic_mask_port) == mask_before, "the interrupt mask as before the run");
    for (const sim::ChildRun& run : children) {
        const size_t count = static_cast<uint8_t>(run.tail.at(0));
        fuzz::check(count <= 125 && run.tail.size() == count + 2 && run.tail.back() == '\r',
                    "a child's tail is bounded and ended by CR", run.tail);
    }
    return 0;
}
