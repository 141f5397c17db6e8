// sim_run: one screen scenario's program on the simulated PC, as
// tests/dosbox/screen_scenarios.py runs it beside the DOSBox run.
//
//   sim_run PROGRAM --display vga|hercules --tail " /B" --drive-c FOLDER
//           --keys KEYS.BIN --dumps PREFIX [--env NAME=value ...]
//
// KEYS.BIN is the key script (little-endian words, FFFFh = snapshot); the
// dumps go to PREFIX0001.BIN, ... The tail is put in the PSP as given:
// COMMAND.COM keeps the blank after the program's name, so " /B".
// Prints "ended: waiting" when the program asked for a key after the last
// one, or "ended: exit N"; exit status 0 then, 2 for a bad command line.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/dos/dialog_demo.h"
#include "tests/dos/screen_demo.h"

namespace {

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
            put(row, column + i, static_cast<uint8_t>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10),
                attribute);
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
            "programs:");
    for (const Program& p : programs) {
        fprintf(stderr, " %s", p.name);
    }
    fprintf(stderr, "\n");
    return 2;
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
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                              static_cast<uint8_t>(bytes[i + 1]) << 8));
    }

    sim::reset();
    sim::set_display(display == "hercules" ? sim::Display::hercules : sim::Display::vga);
    sim::mount('C', drive_c);
    sim::set_current_drive('C');
    sim::set_command_tail(tail);
    sim::set_environment(environment);
    sim::start_key_script(words, dumps);
    try {
        program->entry();
    } catch (const sim::OutOfKeys&) {
        printf("ended: waiting\n");
        return 0;
    }
    // A program whose entry returns ends with code 0, as start.S does.
    printf("ended: exit %d\n", sim::terminated() ? sim::exit_code() : 0);
    return 0;
}
