// The resident core's own logic: the checksum over the program's memory and
// the way on after the driver's load.
#include <gtest/gtest.h>

#include <string>

#include "launch/resident.h"
#include "platform/sim/sim.h"

namespace {

using launch::AfterRun;

constexpr platform::FarPtr area{0x0010, 0x5000};

uint16_t sum_of(const std::string& bytes)
{
    sim::write_bytes(area, bytes);
    return launch::checksum(area, static_cast<uint16_t>(bytes.size()));
}

TEST(ResidentCore, ChecksumSeesAChangedByteAndTwoSwappedBytes)
{
    sim::reset();
    const std::string image = "\x55\x89\xE5\x00\x00\xC3 code and data";
    const uint16_t whole = sum_of(image);
    for (size_t at = 0; at < image.size(); ++at) {
        std::string damaged = image;
        damaged[at] = static_cast<char>(0xCC);
        if (damaged != image) {
            EXPECT_NE(sum_of(damaged), whole) << "byte " << at;
        }
    }
    std::string swapped = image;
    std::swap(swapped[0], swapped[1]);
    EXPECT_NE(sum_of(swapped), whole);
    EXPECT_EQ(sum_of(image), whole);
    EXPECT_EQ(launch::checksum(area, 0), 0);
}

struct AfterCase {
    bool started;
    bool memory_back;
    uint16_t before;
    uint16_t after;
    AfterRun expected;
};

TEST(ResidentCore, OnlyAWholeImageIsRunAgain)
{
    const AfterCase cases[] = {
        {true, false, 1, 0, AfterRun::ended},  // a driver that stayed resident
        {true, true, 1, 1, AfterRun::ended},
        {false, true, 0x1234, 0x1234, AfterRun::image_back},
        {false, true, 0x1234, 0x1235, AfterRun::nothing_started},   // damaged by the load
        {false, false, 0x1234, 0x1234, AfterRun::nothing_started},  // the block cannot grow back
    };
    for (const AfterCase& c : cases) {
        EXPECT_EQ(launch::after_run(c.started, c.memory_back, c.before, c.after), c.expected)
            << c.started << c.memory_back << c.before << " " << c.after;
    }
}

}  // namespace
