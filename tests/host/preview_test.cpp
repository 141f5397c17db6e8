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

// The box: rows 3 to 17, framed; the rows inside from 4, the columns from 1.
TEST_F(Preview, WithoutAHostTheSampleAndEveryMacroAsTheRunWouldGiveIt)
{
    const testing_support::Snapshot box =
        preview("%XZM -p%C -b%B -l%D%P%S %p %F 100%%", "%$ /C GET.BAT %f%");
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(row(box, 4), "Sample port COM2:2400,7E1");
    EXPECT_EQ(row(box, 5), "");
    EXPECT_EQ(row(box, 6), "Send: fits DOS");
    EXPECT_EQ(row(box, 7), "C:\\ZM -p2 -b2400 -l7E1 e REPORT.ZIP 100%");
    EXPECT_EQ(row(box, 9), "Receive: fits DOS");
    EXPECT_EQ(row(box, 10), "C:\\DOS\\COMMAND.COM /C GET.BAT REPORT.ZIP");
    EXPECT_EQ(row(box, 11), "");
    EXPECT_EQ(box.text(17, 0, 2), "\xD4\xCD") << "the frame's bottom edge";
    EXPECT_TRUE(keyboard::host_link.read_key_entry.is_null()) << "the keys stay with the BIOS";
}

TEST_F(Preview, TheLivePortLinesTooLongOrEmptyAndAnUnknownSpeed)
{
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 1);
    // Seven times 19 characters after the name: within the 253 of a line,
    // past DOS's 125; and a line past 253, whose text is not shown.
    std::string past_dos = "ZM";
    for (int i = 0; i < 7; ++i) {
        past_dos += " %$";
    }
    testing_support::Snapshot box = preview(past_dos, "");
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(row(box, 4), "Live port COM1:115200,8N1");
    EXPECT_EQ(row(box, 6), "Send: too long for DOS");
    EXPECT_EQ(box.text(7, 1, 21), "ZM C:\\DOS\\COMMAND.COM");
    EXPECT_EQ(row(box, 8).size(), 135u - 78u) << "135 characters wrap onto a second row";
    EXPECT_EQ(row(box, 9), "");
    EXPECT_EQ(row(box, 10), "Receive: empty");
    EXPECT_EQ(row(box, 11), "");
    EXPECT_EQ(sim::divisor(sim::com1_base), 1) << "the port as it was";

    TearDown();
    SetUp();
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 0);  // in no row of the table
    std::string past_line = "ZM";
    for (int i = 0; i < 14; ++i) {
        past_line += " %$";  // 268 characters
    }
    box = preview(past_line, "ZM %B");
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(row(box, 4), "Sample port COM2:2400,7E1");
    EXPECT_EQ(row(box, 6), "Send: too long for DOS");
    EXPECT_EQ(row(box, 7), "") << "no line: none would reach the driver";
    EXPECT_EQ(row(box, 9), "Receive: fits DOS");
    EXPECT_EQ(row(box, 10), "ZM 2400");
    EXPECT_EQ(sim::divisor(sim::com1_base), 0) << "the port as it was";
}

}  // namespace
