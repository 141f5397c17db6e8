#include "app/startup.h"

#include "config/config_file.h"
#include "process/process.h"
#include "protocols/setup_mode.h"
#include "protocols/windows.h"
#include "screen/text_block.h"
#include "screen/window.h"
#include "transfer/transfer_run.h"
#include "transfer/windows.h"

namespace app {

namespace {

constexpr uint16_t environment_word = 0x2C;
constexpr uint16_t tail_count = 0x80;
constexpr uint16_t tail_text = 0x81;
constexpr uint16_t tail_end = 0x100;  // a tail without its CR stops here
constexpr uint8_t carriage_return = 0x0D;

// The tail's characters, from 81h up to the carriage return.
class TailReader {
public:
    explicit TailReader(uint16_t psp) : psp_(psp) {}

    bool empty() const { return platform::far_read8({tail_count, psp_}) == 0; }
    // The character at `offset`, or CR at the end of the tail.
    uint8_t at(uint16_t offset) const
    {
        return offset < tail_end ? platform::far_read8({offset, psp_}) : carriage_return;
    }

private:
    uint16_t psp_ = 0;
};

bool scan_mono(const TailReader& tail)
{
    if (tail.empty()) {
        return false;
    }
    for (uint16_t at = tail_text; tail.at(at) != carriage_return; ++at) {
        if (tail.at(at) == '/' && tail.at(at + 1) == 'B') {
            return true;
        }
    }
    return false;
}

Mode scan_mode(const TailReader& tail)
{
    if (tail.empty()) {
        return Mode::setup;
    }
    for (uint16_t at = tail_text; tail.at(at) != carriage_return; ++at) {
        if (tail.at(at) == '/') {
            switch (tail.at(at + 1)) {
            case 'U':
                return Mode::upload;
            case 'D':
                return Mode::download;
            default:
                return Mode::setup;
            }
        }
    }
    return Mode::setup;
}

// Monochrome sets for /B and for the monochrome text buffer (a
// multitasker's own buffer leaves only /B to decide), then into every spec.
void choose_colour_sets(bool mono_requested)
{
    if (mono_requested || screen::screen_segment == 0xB000) {
        screen::palette_a = screen::mono_palette_a;
        screen::palette_b = screen::mono_palette_b;
    }
    screen::copy_colours(protocols::window_colours);
    screen::copy_colours(transfer::window_colours);
}

void main_routine()
{
    const Options options = read_options(psp_segment);
    config::load_config();
    screen::init_video();
    choose_colour_sets(options.mono_requested);
    switch (options.mode) {
    case Mode::setup:
        protocols::run_setup();
        break;
    case Mode::upload:
        transfer::run_upload();
        break;
    case Mode::download:
        transfer::run_download();
        break;
    }
}

}  // namespace

Options read_options(uint16_t psp)
{
    const TailReader tail(psp);
    return Options{scan_mono(tail), scan_mode(tail)};
}

void start()
{
    psp_segment = platform::entry_psp_segment();
    environment_segment = platform::far_read16({environment_word, psp_segment});
    if (!platform::dos_resize(psp_segment, platform::program_paragraphs()).ok()) {
        platform::dos_terminate(exit_no_memory);
        return;
    }
    main_routine();
    platform::dos_terminate(0);
}

}  // namespace app
