// The setup form's preview of a slot's command lines: the port it uses,
// the lines as the driver would get them, whether they fit DOS.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "config/config_file.h"
#include "keyboard/keyboard.h"
#include "platform/sim/sim.h"
#include "tests/host/keys.h"
#include "tests/host/screen_support.h"
#include "tests/host/transfer_support.h"
#include "transfer/host_link.h"
#include "transfer/preview.h"
#include "transfer/transfer_run.h"

namespace {

class Preview : public testing_support::HostPc {
protected:
    void SetUp() override
    {
        HostPc::SetUp();
        transfer::preview_window.palette = screen::colour_palette_a;
        config::current_protocol = config::default_record;
        sim::set_environment({"COMSPEC=C:\\DOS\\COMMAND.COM"});
    }
    // The box as it waits for its key, and the record untouched after it.
    testing_support::Snapshot preview(const std::string& send, const std::string& receive)
    {
        strcpy(config::current_protocol.send.command, send.c_str());
        strcpy(config::current_protocol.receive.command, receive.c_str());
        const config::ProtocolRecord before = config::current_protocol;
        const std::string screen_before = screen_bytes();
        sim::start_key_script({sim::snapshot_marker, keys::esc}, dump_prefix());
        transfer::show_command_preview();
        EXPECT_EQ(memcmp(&before, &config::current_protocol, sizeof before), 0) << "the record changed";
        EXPECT_EQ(screen_bytes(), screen_before);
        return snapshot(1);
    }
    static std::string row(const testing_support::Snapshot& s, uint8_t r)
    {
        const std::string t = s.text(r, 1, 78);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
};

TEST_F(Preview, WithoutAHostTheSampleAndEveryMacroAsTheRunWouldGiveIt)
{
    const testing_support::Snapshot box =
        preview("%XZM -p%C -b%B -l%D%P%S %p %F 100%%", "%$ /C GET.BAT %f%");
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(row(box, 4), " Port: COM2:2400,7E1, a sample: no host at a known speed");
    EXPECT_EQ(row(box, 7), " Send: fits DOS");
    EXPECT_EQ(row(box, 8), "C:\\ZM -p2 -b2400 -l7E1 e REPORT.ZIP 100%");
    EXPECT_EQ(row(box, 13), " Receive: fits DOS");
    EXPECT_EQ(row(box, 14), "C:\\DOS\\COMMAND.COM /C GET.BAT C:\\REPORT.ZIP");
    EXPECT_EQ(row(box, 19), " Any key: back to the form");
    EXPECT_TRUE(keyboard::host_link.read_key_entry.is_null()) << "the keys stay with the BIOS";
}

TEST_F(Preview, TheLivePortAndLinesTooLongOrEmpty)
{
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 1);
    // Seven times 19 characters after the name: within the 253 of a line,
    // past DOS's 125; and a line past 253, shown as far as it went.
    std::string past_dos = "ZM";
    for (int i = 0; i < 7; ++i) {
        past_dos += " %$";
    }
    testing_support::Snapshot box = preview(past_dos, "");
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(row(box, 4), " Port: COM1:115200,8N1, the communications program's");
    EXPECT_EQ(row(box, 7), " Send: too long for DOS: nothing would run");
    EXPECT_EQ(box.text(8, 1, 21), "ZM C:\\DOS\\COMMAND.COM");
    EXPECT_NE(row(box, 9), "") << "135 characters wrap onto a second row";
    EXPECT_EQ(row(box, 10), "");
    EXPECT_EQ(row(box, 13), " Receive: empty: nothing would run");
    EXPECT_EQ(row(box, 14), "");
    EXPECT_EQ(sim::divisor(sim::com1_base), 1) << "the port as it was";

    TearDown();
    SetUp();
    std::string past_line = "ZM";
    for (int i = 0; i < 14; ++i) {
        past_line += " %$";  // 268 characters
    }
    box = preview(past_line, "ZM %B");
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(row(box, 7), " Send: too long for DOS: nothing would run");
    EXPECT_NE(row(box, 11), "") << "as far as it went, over the four rows";
    EXPECT_EQ(row(box, 13), " Receive: fits DOS");
}

}  // namespace
