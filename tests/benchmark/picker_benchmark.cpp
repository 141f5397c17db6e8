// How long the upload check takes to list a big folder in the picker and
// give up on Esc, on the simulated PC over a host folder of N files. Not a
// test: it prints the figures (build/picker_benchmark).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/config_file.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "process/process.h"
#include "screen/text_block.h"
#include "screen/video.h"
#include "screen/window.h"
#include "transfer/file_checks.h"
#include "transfer/file_picker.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t esc = 0x011B;

// A scratch folder with C:\ holding `count` files, removed at the end.
class Folder {
public:
    explicit Folder(int count)
    {
        char pattern[] = "/tmp/brindext-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            perror("mkdtemp");
            exit(1);
        }
        root_ = pattern;
        fs::create_directory(root_ / "C");
        for (int i = 0; i < count; ++i) {
            char name[16];
            snprintf(name, sizeof name, "F%05d.DAT", i);
            std::ofstream(root_ / "C" / name) << "x";
        }
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string drive_c() const { return (root_ / "C").string(); }
    std::string dumps() const { return (root_ / "SNAP").string(); }

private:
    fs::path root_;
};

void set_up_pc(const Folder& folder)
{
    sim::reset();
    sim::mount('C', folder.drive_c());
    sim::set_current_drive('C');
    process::psp_segment = sim::psp_segment;
    process::environment_segment = sim::environment_segment;
    config::current_protocol = config::default_record;
    static_cast<void>(platform::dos_resize(sim::psp_segment, sim::default_program_paragraphs));
    sim::set_display(sim::Display::vga);
    screen::window_state = screen::WindowState{};
    screen::palette_a = screen::colour_palette_a;
    screen::palette_b = screen::colour_palette_b;
    screen::init_video();
}

// *.* over the folder: the picker opens with as many names as it holds, and
// Esc gives up.
void picker_lists_folder(benchmark::State& state)
{
    const Folder folder(static_cast<int>(state.range(0)));
    set_up_pc(folder);
    for (auto _ : state) {
        sim::start_key_script({esc}, folder.dumps());
        if (transfer::check_upload_name("*.*") != transfer::Check::abort) {
            state.SkipWithError("the picker did not give up on Esc");
            break;
        }
    }
    state.counters["find_next_calls"] =
        benchmark::Counter(static_cast<double>(sim::call_count(0x4F)), benchmark::Counter::kAvgIterations);
}

BENCHMARK(picker_lists_folder)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
