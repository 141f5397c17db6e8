// BRINDEXT.DAT's bytes into load_config, then the protocol menu and the
// setup form drawn from the table it leaves: the table is exactly what the
// file supplies (defaults for the rest), every name and field is shown
// literally within its place, walking the form changes a record only by
// ending its texts within their fields, and the file saved is 4,159 bytes
// with the header and that table. The screen is as before once setup ends.
//
// Input: one byte that picks the slot (mod 15) and whether F10 or Esc ends
// the form, then the file's bytes.
#include <string.h>

#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "protocols/setup_mode.h"
#include "screen/window.h"
#include "tests/fuzz/fuzz_pc.h"

namespace {

using config::ProtocolRecord;

constexpr uint16_t ins = 0x5200;
constexpr uint16_t end = 0x4F00;
constexpr uint16_t home = 0x4700;
constexpr uint16_t down = 0x5000;
constexpr uint16_t f10 = 0x4400;

std::string header()
{
    std::string h(config::header_text, config::header_text_size);
    h.resize(config::header_size, '\0');
    return h;
}

// The table load_config must leave: defaults, with the file's table bytes
// over them when its header is right.
std::string expected_table(const std::string& file)
{
    std::string table;
    for (int i = 0; i < config::slot_count; ++i) {
        table.append(reinterpret_cast<const char*>(&config::default_record), sizeof(ProtocolRecord));
    }
    if (file.size() >= config::header_size && file.compare(0, config::header_size, header()) == 0) {
        const std::string body = file.substr(config::header_size, config::table_size);
        table.replace(0, body.size(), body);
    }
    return table;
}

// A text field after the editor ran over it: its first `width` characters
// (fewer at a NUL) and a NUL; the bytes after stay.
void end_text(char* field, size_t width)
{
    field[strnlen(field, width)] = 0;
}

char shown(char c)
{
    return c == 0 ? ' ' : c;
}

// `count` cells from (row, col) of a snapshot, wrapping after `band`
// cells to the next row at the same column.
std::string cells(const std::string& dump, int row, int col, size_t count, size_t band)
{
    std::string s;
    for (size_t i = 0; i < count; ++i) {
        const size_t r = row + i / band;
        const size_t c = col + i % band;
        s += dump.at((r * 80 + c) * 2);
    }
    return s;
}

// A field as print_literal draws it over blanks: the text up to its NUL or
// `width`, then blanks.
std::string field_picture(const char* data, size_t width)
{
    std::string s(data, strnlen(data, width));
    s.resize(width, ' ');
    return s;
}

void check_menu(const std::string& dump, const std::string& table)
{
    fuzz::check(dump.size() == 4002, "the menu was shown");
    for (int slot = 0; slot < config::slot_count; ++slot) {
        const char* name = table.data() + slot * sizeof(ProtocolRecord);
        std::string line =
            " " + std::string(1, static_cast<char>('A' + slot)) + ") " + field_picture(name, config::name_length);
        fuzz::check(cells(dump, 5 + slot, 1, line.size(), 80) == line, "a slot's line in the menu", line);
    }
}

void check_form(const std::string& dump, const ProtocolRecord& r)
{
    fuzz::check(dump.size() == 4002, "the form was shown");
    fuzz::check(cells(dump, 3, 31, 26, 26) == field_picture(r.name, 26), "the name field");
    fuzz::check(cells(dump, 6, 22, 108, 54) == field_picture(r.send.command, 108), "the send command");
    fuzz::check(cells(dump, 11, 22, 108, 54) == field_picture(r.receive.command, 108), "the receive command");
    const struct {
        int row;
        char value;
    } flags[] = {{4, r.friendly},
                 {8, r.send.name_required},
                 {9, r.send.global_allowed},
                 {13, r.receive.name_required},
                 {14, r.receive.global_allowed}};
    for (const auto& flag : flags) {
        fuzz::check(dump.at((flag.row * 80 + 31) * 2) == shown(flag.value), "a yes/no field");
    }
}

void run_setup()
{
    static_cast<void>(protocols::run_setup());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const uint8_t slot = choice % config::slot_count;
    const bool by_f10 = (choice & 0x80) != 0;
    const std::string file = size > 1 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";

    fuzz::fresh_pc();
    fuzz::write_file("BRINDEXT.DAT", file);
    config::load_config();
    std::string table = expected_table(file);
    fuzz::check(memcmp(config::protocol_table, table.data(), config::table_size) == 0, "the table loaded");

    fuzz::fill_screen_pattern();
    const std::string before = fuzz::screen_bytes();
    const screen::WindowState state_before = screen::window_state;

    // Menu, the slot's form, every field walked (the texts through their
    // editor), out of the form, Q.
    const uint16_t marker = sim::snapshot_marker;
    // clang-format off
    const std::vector<uint16_t> keys = {
        marker, fuzz::typed(static_cast<uint8_t>('A' + slot)), marker,
        ins, end, home, down,  // name
        down,                  // friendly
        ins, end, home, down,  // send command
        down, down,            // its flags
        ins, end, home, down,  // receive command
        down, down,            // its flags, back to the name
        by_f10 ? f10 : fuzz::esc_key, fuzz::typed('Q')};
    // clang-format on
    fuzz::check(fuzz::with_key_script(keys, run_setup), "setup mode ended on its keys");

    check_menu(fuzz::snapshot(1), table);
    ProtocolRecord record;
    memcpy(&record, table.data() + slot * sizeof record, sizeof record);
    check_form(fuzz::snapshot(2), record);

    end_text(record.name, config::name_length);
    end_text(record.send.command, config::command_length);
    end_text(record.receive.command, config::command_length);
    table.replace(slot * sizeof record, sizeof record, reinterpret_cast<const char*>(&record), sizeof record);
    const std::string saved = fuzz::read_file("BRINDEXT.DAT");
    fuzz::check(saved.size() == config::file_size, "the saved file's size");
    fuzz::check(saved.compare(0, config::header_size, header()) == 0, "the saved header");
    fuzz::check(saved.compare(config::header_size, config::table_size, table) == 0, "the saved table");

    fuzz::check(fuzz::screen_bytes() == before, "the screen after setup mode");
    fuzz::check(memcmp(&screen::window_state, &state_before, sizeof state_before) == 0, "every window closed");
    fuzz::check(sim::allocated_blocks() == 0, "every window's memory given back");
    return 0;
}
