// The simulated PC of the transfer tests: a host's vectors as the sim's
// memory holds them, and a PC on which the host can be found.
#pragma once

#include <stdint.h>

#include "config/config_file.h"
#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "tests/host/screen_support.h"
#include "transfer/host_link.h"

namespace testing_support {

// An interrupt vector read straight from the sim's memory.
inline platform::FarPtr vector_at(uint8_t vector)
{
    const uint8_t* slot = sim::memory() + vector * 4;
    return platform::FarPtr{static_cast<uint16_t>(slot[0] | slot[1] << 8),
                            static_cast<uint16_t>(slot[2] | slot[3] << 8)};
}

// No host found yet, the serial state and the configuration as at start.
class HostPc : public ScreenPc {
protected:
    void SetUp() override
    {
        ScreenPc::SetUp();
        config::load_config();
    }
    static void port_settings(uint16_t base, uint8_t lcr, uint16_t divisor)
    {
        sim::set_port(static_cast<uint16_t>(base + 3), lcr);
        sim::set_divisor(base, divisor);
    }
};

}  // namespace testing_support
