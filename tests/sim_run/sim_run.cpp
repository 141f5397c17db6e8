// sim_run: one screen scenario's program on the simulated PC, as
// tests/world_scenarios/screen_scenarios.py runs it beside the DOSBox run.
//
//   sim_run PROGRAM --display vga|hercules --tail " /B" --drive-c FOLDER
//           --keys KEYS.BIN --dumps PREFIX [--env NAME=value ...]
//           [--host "2 S7E1 2400" --host-entry 013F] [--child-image CHILD.COM]
//           [--after "CHILD.COM UART" ...] [--screen SCREEN.BIN]
//
// KEYS.BIN is the key script (little-endian words, FFFFh = snapshot); the
// dumps go to PREFIX0001.BIN, ... The tail is put in the PSP as given:
// COMMAND.COM keeps the blank after the program's name, so " /B".
//
// --host takes HOSTSTUB.COM's words and leaves what it leaves: the host's
// signature and keyboard entries before its handler, at offset
// --host-entry (hex; HOSTSTUB's own, so that a child records the same
// vector in both worlds) of sim::host_segment, the vector, and with
// Sdps BAUD the UART and the interrupt mask. A program run as a child must
// hold the bytes of --child-image (CHILD.COM): it runs child_com() below;
// any other program stops the run. Each --after line runs such a child
// directly once the program has exited, as the shell does, in C:\AFTER.
//
// --screen puts a 4,002-byte dump (cells, then the cursor's column and row)
// on the display before the program starts, as a scenario's TYPE leaves it.
//
// Prints "ended: waiting" when the program asked for a key after the last
// one, or "ended: exit N"; exit status 0 then, 2 for a bad command line, 3
// when the program runs something that is no child.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/dos/dialog_demo.h"
#include "tests/dos/screen_demo.h"

namespace {

constexpr size_t screen_cells = 80 * 25;
constexpr size_t screen_dump_size = screen_cells * 2 + 2;

// The C++ twin of tests/scenarios/keyecho.asm: the same cells, the same
// calls, so that the harness's own scenario checks the sim's key script
// against the feeder in DOSBox.
void key_echo()
{
    using platform::BiosRegisters;
    const uint16_t screen = platform::far_read8({0x49, 0x40}) == 7 ? 0xB000 : 0xB800;
    auto put = [screen](int row, int column, uint8_t character, uint8_t attribute) {
        platform::far_write16({static_cast<uint16_t>((row * 80 + column) * 2), screen},
                              static_cast<uint16_t>(attribute << 8 | character));
    };
    auto put_hex = [&put](int row, int column, uint16_t value, int digits, uint8_t attribute) {
        for (int i = 0; i < digits; ++i) {
            const int nibble = (value >> (4 * (digits - 1 - i))) & 0xF;
            put(row, column + i, static_cast<uint8_t>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10), attribute);
        }
    };
    auto cursor = [](int row, int column) {
        BiosRegisters r;
        r.ax = 0x0200;
        r.dx = static_cast<uint16_t>(row << 8 | column);
        platform::bios_video(r);
    };
    for (int cell = 0; cell < 80 * 25; ++cell) {
        put(cell / 80, cell % 80, ' ', 0x07);
    }
    const char title[] = "KEYECHO";
    for (int i = 0; title[i] != 0; ++i) {
        put(0, i, static_cast<uint8_t>(title[i]), 0x1F);
    }
    cursor(0, 7);
    uint8_t base = 0x00;
    int row = 1;
    uint8_t count = 0;
    for (;;) {
        BiosRegisters peek;
        peek.ax = static_cast<uint16_t>((base + 1) << 8);
        platform::bios_keyboard(peek);
        BiosRegisters read;
        read.ax = static_cast<uint16_t>(base << 8);
        platform::bios_keyboard(read);
        ++count;
        put_hex(row, 0, base + 1, 2, 0x0A);
        if (peek.zero_flag) {
            for (int i = 0; i < 4; ++i) {
                put(row, 3 + i, '-', 0x0B);
            }
        } else {
            put_hex(row, 3, peek.ax, 4, 0x0B);
        }
        put_hex(row, 8, base, 2, 0x0A);
        put_hex(row, 11, read.ax, 4, 0x0E);
        put(row, 16, static_cast<uint8_t>(read.ax & 0xFF), 0x4F);
        cursor(row, 17);
        if (read.ax == 0x011B) {
            platform::dos_terminate(count);
            return;
        }
        base ^= 0x10;
        row = row == 24 ? 1 : row + 1;
    }
}

// ---- The resident host -----------------------------------------------------------

struct HostWords {
    char port = '1';
    bool bad = false;
    bool setup = false;
    uint8_t lcr = 0;
    uint16_t divisor = 0;
};

// HOSTSTUB.COM's tail: [1|2] [BAD] [Sdps BAUD], in any case.
std::optional<HostWords> parse_host(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        for (char& c : w) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        words.push_back(w);
    }
    HostWords h;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "1" || w == "2") {
            h.port = w[0];
        } else if (w == "BAD") {
            h.bad = true;
        } else if (w.size() == 4 && w[0] == 'S' && i + 1 < words.size()) {
            const std::string parities = "NOEMS";
            const uint8_t parity_bits[] = {0x00, 0x08, 0x18, 0x28, 0x38};
            const size_t parity = parities.find(w[2]);
            if (w[1] < '5' || w[1] > '8' || parity == std::string::npos || (w[3] != '1' && w[3] != '2')) {
                return std::nullopt;
            }
            h.lcr = static_cast<uint8_t>((w[1] - '5') | parity_bits[parity] | (w[3] == '2' ? 0x04 : 0));
            const unsigned long baud = strtoul(words[++i].c_str(), nullptr, 10);
            if (baud == 0 || 115200 / baud == 0 || 115200 / baud > 0xFFFF) {
                return std::nullopt;
            }
            h.divisor = static_cast<uint16_t>(115200 / baud);
            h.setup = true;
        } else {
            return std::nullopt;
        }
    }
    return h;
}

// What HOSTSTUB.COM leaves: the host, and the port as a live host has it.
void install_host(const HostWords& h, uint16_t entry)
{
    sim::place_host(h.port, sim::host_segment, entry, !h.bad);
    if (h.setup) {
        sim::set_up_host_port(h.port, h.divisor, h.lcr);
    }
}

// ---- The twin of tests/dos/child.asm -----------------------------------------------
// The same record in CHILD.OUT, normalised the same way, and the same acts
// on the tail's words (child.asm's header describes both).

constexpr size_t child_record_size = 185;
std::string child_image;  // CHILD.COM's bytes

struct ChildWords {
    uint8_t exit_code = 0;
    bool have_code = false;
    bool uart = false, pic = false, vect = false, mem = false;
};

ChildWords child_words(const std::string& tail)
{
    ChildWords w;
    const size_t count = std::min<size_t>(static_cast<uint8_t>(tail[0]), 127);
    const std::string text = tail.substr(1, std::min(count, tail.size() - 1));
    size_t at = 0;
    while (at < text.size()) {
        if (static_cast<uint8_t>(text[at]) <= ' ') {
            ++at;
            continue;
        }
        std::string word;
        for (; at < text.size() && static_cast<uint8_t>(text[at]) > ' '; ++at) {
            word += static_cast<char>(text[at] >= 'a' && text[at] <= 'z' ? text[at] - 'a' + 'A' : text[at]);
        }
        if (word == "UART") {
            w.uart = true;
        } else if (word == "PIC") {
            w.pic = true;
        } else if (word == "VECT") {
            w.vect = true;
        } else if (word == "MEM") {
            w.mem = true;
        } else if (!w.have_code && word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos &&
                   std::stoi(word) <= 255) {
            w.exit_code = static_cast<uint8_t>(std::stoi(word));
            w.have_code = true;
        }
    }
    return w;
}

void record_uart(std::string& out, uint16_t base)
{
    using platform::port_in;
    using platform::port_out;
    platform::interrupts_off();
    const uint8_t lcr = port_in(base + 3);
    out += static_cast<char>(lcr);
    port_out(base + 3, lcr | 0x80);
    out += static_cast<char>(port_in(base));
    out += static_cast<char>(port_in(base + 1));
    port_out(base + 3, lcr);
    platform::interrupts_on();
    out += static_cast<char>(port_in(base + 1));
    out += static_cast<char>(port_in(base + 4));
}

void record_vector(std::string& out, uint8_t vector, platform::FarPtr irq7)
{
    platform::FarPtr v = platform::dos_get_vector(vector);
    bool host = true;
    for (uint16_t i = 0; i < sim::host_signature.size(); ++i) {
        const platform::FarPtr at{static_cast<uint16_t>(v.offset - sim::host_signature.size() + i), v.segment};
        host = host && platform::far_read8(at) == static_cast<uint8_t>(sim::host_signature[i]);
    }
    if (host) {
        v.segment = 0;
    } else if (v == irq7) {
        v = platform::FarPtr{};
    }
    for (const uint16_t word : {v.offset, v.segment}) {
        out += static_cast<char>(word & 0xFF);
        out += static_cast<char>(word >> 8);
    }
}

void fast_uart(uint16_t base)
{
    using platform::port_out;
    platform::interrupts_off();
    port_out(base + 3, 0x80);
    port_out(base, 1);
    port_out(base + 1, 0);
    port_out(base + 3, 0x03);
    port_out(base + 1, 0);
    port_out(base + 4, 0);
    platform::interrupts_on();
}

uint8_t child_com(const sim::ChildRun& run)
{
    const ChildWords words = child_words(run.tail);
    std::string record = run.tail.substr(0, 128);
    record.resize(128, '\0');
    record += run.fcb1.substr(0, 16) + run.fcb2.substr(0, 16);
    record_uart(record, sim::com1_base);
    record_uart(record, sim::com2_base);
    record += static_cast<char>(platform::port_in(sim::pic_mask_port));
    const platform::FarPtr irq7 = platform::dos_get_vector(0x0F);
    for (const uint8_t vector : {0x0C, 0x0B, 0x0F}) {
        record_vector(record, vector, irq7);
    }
    const uint16_t largest = words.mem ? platform::dos_allocate(0xFFFF).value : 0;
    record += static_cast<char>(largest & 0xFF);
    record += static_cast<char>(largest >> 8);

    const platform::DosResult created = platform::dos_create("CHILD.OUT", 0);
    if (!created.ok()) {
        return 0xFF;
    }
    const platform::DosResult written =
        platform::dos_write(created.value, record.data(), static_cast<uint16_t>(record.size()));
    if (!platform::dos_close(created.value).ok() || !written.ok() || written.value != child_record_size) {
        return 0xFF;
    }
    if (words.uart) {
        fast_uart(sim::com1_base);
        fast_uart(sim::com2_base);
    }
    if (words.pic) {
        platform::port_out(sim::pic_mask_port, platform::port_in(sim::pic_mask_port) | 0x18);
    }
    if (words.vect) {
        platform::dos_set_vector(0x0B, irq7);
        platform::dos_set_vector(0x0C, irq7);
    }
    return words.exit_code;
}

// Whether `program` (a DOS path) holds CHILD.COM's bytes.
bool is_child(const std::string& program)
{
    const platform::DosResult opened = platform::dos_open(program.c_str(), 0);
    if (!opened.ok()) {
        return false;
    }
    std::string bytes;
    char buffer[512];
    for (;;) {
        const platform::DosResult got = platform::dos_read(opened.value, buffer, sizeof buffer);
        if (!got.ok() || got.value == 0) {
            break;
        }
        bytes.append(buffer, got.value);
    }
    platform::dos_close(opened.value);
    return !child_image.empty() && bytes == child_image;
}

uint8_t run_child(const sim::ChildRun& run)
{
    if (!is_child(run.program)) {
        fprintf(stderr, "sim_run: the program runs %s, which is no child program (CHILD.COM)\n", run.program.c_str());
        exit(3);
    }
    return child_com(run);
}

// "CHILD.COM UART PIC" as the shell runs it: the tail from the blank after
// the name, the two FCBs parsed from it.
void run_after(const std::string& line)
{
    const size_t name_end = line.find(' ');
    sim::ChildRun run;
    run.program = line.substr(0, name_end);
    const std::string text = name_end == std::string::npos ? "" : line.substr(name_end);
    run.tail = sim::command_tail_bytes(text);
    for (std::string* fcb : {&run.fcb1, &run.fcb2}) {
        *fcb = std::string(1, '\0') + std::string(11, ' ') + std::string(25, '\0');
    }
    const std::string parsed = text + "\r";
    const platform::ParseResult first =
        platform::dos_parse_name(parsed.c_str(), 0x01, reinterpret_cast<uint8_t*>(run.fcb1.data()));
    if (parsed[first.consumed] != '\r') {
        platform::dos_parse_name(parsed.c_str() + first.consumed, 0x01, reinterpret_cast<uint8_t*>(run.fcb2.data()));
    }
    run.fcb1.resize(16);
    run.fcb2.resize(16);
    run_child(run);
}

struct Program {
    const char* name;
    void (*entry)();
};

const Program programs[] = {
    {"BRINDEXT", app::start},
    {"SCRDEMO", screen_demo},
    {"DLGDEMO", dialog_demo},
    {"KEYECHO", key_echo},
};

int usage(const char* why)
{
    fprintf(stderr, "sim_run: %s\n", why);
    fprintf(stderr,
            "usage: sim_run PROGRAM --display vga|hercules --tail TEXT --drive-c FOLDER\n"
            "               --keys KEYS.BIN --dumps PREFIX [--env NAME=value ...]\n"
            "               [--host WORDS --host-entry HEX] [--child-image FILE] [--after LINE ...]\n"
            "               [--screen SCREEN.BIN]\n"
            "programs:");
    for (const Program& p : programs) {
        fprintf(stderr, " %s", p.name);
    }
    fprintf(stderr, "\n");
    return 2;
}

// The cells go straight to video memory and the cursor through the BIOS,
// as DOS's console output leaves both.
void show_screen(const std::string& dump)
{
    const uint16_t segment = sim::text_segment();
    for (size_t cell = 0; cell < screen_cells; ++cell) {
        const auto character = static_cast<uint8_t>(dump[cell * 2]);
        const auto attribute = static_cast<uint8_t>(dump[cell * 2 + 1]);
        platform::far_write16({static_cast<uint16_t>(cell * 2), segment},
                              static_cast<uint16_t>(attribute << 8 | character));
    }
    platform::BiosRegisters r;
    r.ax = 0x0200;
    r.dx = static_cast<uint16_t>(static_cast<uint8_t>(dump[screen_cells * 2 + 1]) << 8 |
                                 static_cast<uint8_t>(dump[screen_cells * 2]));
    platform::bios_video(r);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage("no program named");
    }
    const Program* program = nullptr;
    for (const Program& p : programs) {
        if (strcmp(argv[1], p.name) == 0) {
            program = &p;
        }
    }
    if (program == nullptr) {
        return usage("unknown program");
    }
    std::string display = "vga";
    std::string tail;
    std::string drive_c;
    std::string keys_path;
    std::string dumps;
    std::vector<std::string> environment;
    std::optional<HostWords> host;
    long host_entry = -1;
    std::vector<std::string> after;
    std::string screen;
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) {
            return usage("an option without its value");
        }
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--display") {
            display = value;
        } else if (option == "--tail") {
            tail = value;
        } else if (option == "--drive-c") {
            drive_c = value;
        } else if (option == "--keys") {
            keys_path = value;
        } else if (option == "--dumps") {
            dumps = value;
        } else if (option == "--env") {
            environment.push_back(value);
        } else if (option == "--host") {
            host = parse_host(value);
            if (!host) {
                return usage("--host takes HOSTSTUB's words: [1|2] [BAD] [Sdps BAUD]");
            }
        } else if (option == "--host-entry") {
            host_entry = strtol(value.c_str(), nullptr, 16);
        } else if (option == "--child-image") {
            std::ifstream image(value, std::ios::binary);
            if (!image) {
                return usage("cannot read the child image");
            }
            child_image.assign(std::istreambuf_iterator<char>(image), {});
        } else if (option == "--after") {
            after.push_back(value);
        } else if (option == "--screen") {
            std::ifstream dump(value, std::ios::binary);
            screen.assign(std::istreambuf_iterator<char>(dump), {});
            if (screen.size() != screen_dump_size) {
                return usage("--screen takes a 4,002-byte screen dump");
            }
        } else {
            return usage("unknown option");
        }
    }
    if (display != "vga" && display != "hercules") {
        return usage("the display is vga or hercules");
    }
    if (drive_c.empty() || keys_path.empty() || dumps.empty()) {
        return usage("--drive-c, --keys and --dumps are needed");
    }
    if (host && (host_entry < 0 || host_entry > 0xFFFF)) {
        return usage("--host needs --host-entry, the offset of the host's handler");
    }
    std::ifstream in(keys_path, std::ios::binary);
    if (!in) {
        return usage("cannot read the key script");
    }
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() % 2 != 0) {
        return usage("the key script has an odd number of bytes");
    }
    std::vector<uint16_t> words;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        words.push_back(
            static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    }

    sim::reset();
    sim::set_display(display == "hercules" ? sim::Display::hercules : sim::Display::vga);
    if (!screen.empty()) {
        show_screen(screen);
    }
    sim::mount('C', drive_c);
    sim::set_current_drive('C');
    sim::set_command_tail(tail);
    sim::set_environment(environment);
    sim::start_key_script(words, dumps);
    if (host) {
        install_host(*host, static_cast<uint16_t>(host_entry));
    }
    sim::set_child(run_child);
    try {
        program->entry();
    } catch (const sim::OutOfKeys&) {
        printf("ended: waiting\n");
        return 0;
    }
    if (!after.empty()) {
        sim::set_current_directory('C', "AFTER");
    }
    for (const std::string& line : after) {
        run_after(line);
    }
    // A program whose entry returns ends with code 0, as start.S does.
    printf("ended: exit %d\n", sim::terminated() ? sim::exit_code() : 0);
    return 0;
}
