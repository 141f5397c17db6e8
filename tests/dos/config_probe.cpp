// CFGPROBE.COM, a test program for DOSBox: the configuration file on the
// real DOS, without the screens. It starts like BRINDEXT.COM, loads the
// table, renames slot C to "Edited" when the tail holds E, saves, and
// exits with 0, or 1 when the table had been loaded from a file, or 5 when
// the save failed.
#include "config/config_file.h"
#include "platform/platform.h"
#include "process/process.h"
#include "text/text.h"

extern "C" void app_start()
{
    process::psp_segment = platform::entry_psp_segment();
    process::environment_segment = platform::far_read16({process::psp::environment, process::psp_segment});
    if (!platform::dos_resize(process::psp_segment, platform::program_paragraphs()).ok()) {
        platform::dos_terminate(3);
        return;
    }
    config::load_config();
    const bool loaded = config::config_path != config::config_file_name;
    const uint8_t count = platform::far_read8({process::psp::tail_count, process::psp_segment});
    for (uint8_t i = 0; i < count; ++i) {
        if (platform::far_read8({static_cast<uint16_t>(process::psp::tail_text + i), process::psp_segment}) == 'E') {
            memcpy(config::protocol_table[2].name, "Edited", 7);
        }
    }
    if (config::save_config() != 0) {
        platform::dos_terminate(5);
        return;
    }
    platform::dos_terminate(loaded ? 1 : 0);
}
