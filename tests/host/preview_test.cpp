// The setup form's preview of a slot's command lines: the port it uses,
// the lines as the driver would get them, whether they fit DOS.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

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
    // The 14 rows inside the frame, blanks cut off at their ends.
    static std::vector<std::string> rows(const testing_support::Snapshot& s)
    {
        std::vector<std::string> inside;
        for (uint8_t r = 4; r <= 17; ++r) {
            inside.push_back(row(s, r));
        }
        return inside;
    }
    // `text` as the box wraps it: 78 characters a row.
    static std::vector<std::string> wrapped(const std::string& text)
    {
        std::vector<std::string> out;
        for (size_t at = 0; at < text.size(); at += 78) {
            out.push_back(text.substr(at, 78));
        }
        return out;
    }
    static std::vector<std::string> box_of(std::vector<std::string> lines)
    {
        lines.resize(14);
        return lines;
    }
};

const std::string title = "Command preview (any key closes it)";

// The box: rows 3 to 18, framed; the rows inside from 4, the columns from 1.
TEST_F(Preview, WithoutAHostTheSampleAndEveryMacroAsTheRunWouldGiveIt)
{
    const testing_support::Snapshot box = preview("%XZM -p%C -b%B -l%D%P%S %p %F 100%%", "%$ /C GET.BAT %f%");
    ASSERT_TRUE(box.taken());
    EXPECT_EQ(rows(box), box_of({title, "Sample port COM2:2400,7E1", "", "Send: fits DOS",
                                 "C:\\ZM -p2 -b2400 -l7E1 e REPORT.ZIP 100%", "", "Receive: fits DOS",
                                 "C:\\DOS\\COMMAND.COM /C GET.BAT REPORT.ZIP"}));
    EXPECT_EQ(box.text(3, 0, 2), "\xDA\xC4") << "the frame's top edge";
    EXPECT_EQ(box.text(18, 0, 2), "\xD4\xCD") << "the frame's bottom edge";
    EXPECT_TRUE(keyboard::host_link.read_key_entry.is_null()) << "the keys stay with the BIOS";
}

// A line too long is shown all the same, wrapped, with its length: what
// follows the program's name against the 125 DOS passes on, or, past the
// 253 of a command line, the 253 characters that fitted.
TEST_F(Preview, TheLivePortLinesTooLongOrEmptyAndAnUnknownSpeed)
{
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 1);
    std::string past_dos = "ZM";  // 133 characters after the name
    std::string past_dos_line = "ZM";
    for (int i = 0; i < 7; ++i) {
        past_dos += " %$";
        past_dos_line += " C:\\DOS\\COMMAND.COM";
    }
    testing_support::Snapshot box = preview(past_dos, "");
    ASSERT_TRUE(box.taken());
    std::vector<std::string> expected = {title, "Live port COM1:115200,8N1", "",
                                         "Send: too long for DOS: 133 of 125 characters"};
    for (const std::string& r : wrapped(past_dos_line)) {
        expected.push_back(r);
    }
    expected.insert(expected.end(), {"", "Receive: empty"});
    EXPECT_EQ(rows(box), box_of(expected));
    EXPECT_EQ(sim::divisor(sim::com1_base), 1) << "the port as it was";

    TearDown();
    SetUp();
    sim::place_host('1', sim::host_segment, 0x0100);
    port_settings(sim::com1_base, 0x03, 0);  // in no row of the table
    std::string past_line = "ZM";
    std::string past_line_text = "ZM";
    for (int i = 0; i < 14; ++i) {
        past_line += " %$";  // 268 characters
        past_line_text += " C:\\DOS\\COMMAND.COM";
    }
    box = preview(past_line, past_line);
    ASSERT_TRUE(box.taken());
    expected = {title, "Sample port COM2:2400,7E1", "", "Send: too long for DOS: over 253 characters"};
    for (const std::string& r : wrapped(past_line_text.substr(0, 253))) {
        expected.push_back(r);
    }
    expected.insert(expected.end(), {"", "Receive: too long for DOS: over 253 characters"});
    for (const std::string& r : wrapped(past_line_text.substr(0, 253))) {
        expected.push_back(r);
    }
    EXPECT_EQ(rows(box), box_of(expected)) << "every row of the box in use";
    EXPECT_EQ(sim::divisor(sim::com1_base), 0) << "the port as it was";
}

}  // namespace
