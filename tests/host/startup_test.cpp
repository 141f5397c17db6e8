// Start-up: the options read from the command tail, and the memory shrink.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "config/config_file.h"
#include "platform/sim/sim.h"
#include "process/process.h"

namespace {

using app::Mode;

struct TailCase {
    const char* tail;
    bool mono;
    Mode mode;
};

constexpr TailCase tail_cases[] = {
    {"", false, Mode::setup},
    {"/B /U", true, Mode::setup},  // the first slash decides the mode
    {"/U /B", true, Mode::upload},
    {"/U/B", true, Mode::upload},
    {"/u", false, Mode::setup},
    {"/d", false, Mode::setup},
    {"/b", false, Mode::setup},
    {"X/B", true, Mode::setup},
    {"/UB", false, Mode::upload},
    {"/D", false, Mode::download},
    {"   ", false, Mode::setup},
    {"NOSLASH", false, Mode::setup},
    {"/", false, Mode::setup},
    {" /X /D", false, Mode::setup},
    {"  /D /B", true, Mode::download},
};

TEST(Options, ReadFromTheCommandTail)
{
    for (const TailCase& c : tail_cases) {
        sim::reset();
        sim::set_command_tail(c.tail);
        const app::Options options = app::read_options(sim::psp_segment);
        EXPECT_EQ(options.mono_requested, c.mono) << "tail \"" << c.tail << "\"";
        EXPECT_EQ(options.mode, c.mode) << "tail \"" << c.tail << "\"";
    }
}

TEST(Options, TailWithoutCarriageReturnStopsAtThePspEnd)
{
    sim::reset();
    sim::set_command_tail("");
    sim::memory()[sim::psp_segment * 16 + 0x80] = 127;
    for (int i = 0x81; i < 0x100; ++i) {
        sim::memory()[sim::psp_segment * 16 + i] = 'x';
    }
    sim::memory()[sim::psp_segment * 16 + 0xFF] = '/';
    const app::Options options = app::read_options(sim::psp_segment);
    EXPECT_FALSE(options.mono_requested);
    EXPECT_EQ(options.mode, Mode::setup);
}

TEST(Startup, RefusedShrinkEndsWithCodeThreeBeforeAnythingElse)
{
    sim::reset();
    sim::refuse_memory_requests(8);
    app::start();
    EXPECT_TRUE(sim::terminated());
    EXPECT_EQ(sim::exit_code(), 3);
    EXPECT_EQ(sim::call_count(0x3D), 0u);  // no configuration was looked for
}

TEST(Startup, KeepsOnlyTheProgramsParagraphsAndEndsWithZero)
{
    sim::reset();
    sim::set_program_paragraphs(0x0345);
    sim::push_keys({0x011B});  // Esc leaves setup mode's menu
    app::start();
    EXPECT_EQ(app::psp_segment, sim::psp_segment);
    EXPECT_EQ(app::environment_segment, sim::environment_segment);
    EXPECT_EQ(sim::program_block_paragraphs(), 0x0345);
    EXPECT_TRUE(sim::terminated());
    EXPECT_EQ(sim::exit_code(), 0);
}

}  // namespace
