/*
 * Checks the DVRSYSCONFIG record in both directions and the helpers that work on its fields. A
 * table pins fields to offsets by encoding one change at a time, and a pseudo-random buffer then
 * goes through decode and encode to show that no byte is lost. The offsets table is what fixes the
 * layout, because a round trip alone would also pass if both directions shared a wrong offset. The
 * remaining tests cover short and null input, fixed-width texts, timer periods, motion area cells
 * and dotted addresses.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "recorder/config/address_text.h"
#include "recorder/config/sysconfig.h"

namespace {

using korvex::DVRSYSCONFIG;
using korvex::kSysConfigSize;

// One row of the layout table: set changes an otherwise default record, and bytes is what must
// then stand at offset, with zeros everywhere else.
struct FieldCase {
    const char* what;
    size_t offset;
    // May be shorter than the field. "Gate" gives four bytes of an 11-byte name, and the zeros
    // expected after them check that the rest is padded.
    std::vector<uint8_t> bytes;
    std::function<void(DVRSYSCONFIG&)> set;
};

// Each field set alone lands at its offset, big-endian, and touches no other byte.
TEST(SysConfig, FieldsLandAtTheirOffsets) {
    // Rows for the first and last element of an array pin its element size. Channel names stand at
    // 0x0053 and 0x01BB, 360 bytes apart over 15 steps, so a channel takes 24 bytes. A timer takes
    // 3 + 16 * 9 = 147 bytes, so sixteen of them from 0x01C6 end at 0x0AF5, the last period's off
    // byte, and the alarm inputs start right after it.
    const FieldCase cases[] = {
        {"marker", 0x0000, {0x55, 0xAA, 0xAA, 0x55}, [](DVRSYSCONFIG& c) { c.marker = korvex::kSysConfigMarker; }},
        {"reserved", 0x0004, {1, 2, 3, 4}, [](DVRSYSCONFIG& c) { c.reserved[0] = 1; c.reserved[1] = 2; c.reserved[2] = 3; c.reserved[3] = 4; }},
        {"system id", 0x0008, {0x01, 0x23}, [](DVRSYSCONFIG& c) { c.system_id = 0x0123; }},
        {"dwell", 0x000A, {0x00, 0x0A}, [](DVRSYSCONFIG& c) { c.sequence_dwell = 10; }},
        {"cover type", 0x000C, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.cover_type = 1; }},
        {"auto record", 0x000E, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.auto_record = 1; }},
        {"standard", 0x0010, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.video_standard = 1; }},
        {"key lock", 0x0012, {0x01, 0x2C}, [](DVRSYSCONFIG& c) { c.key_lock_time = 300; }},
        {"beep", 0x0014, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.alarm_beep = 1; }},
        {"record ahead", 0x0016, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.record_ahead = 1; }},
        {"manual quality", 0x0018, {0x00, 0x04}, [](DVRSYSCONFIG& c) { c.manual_quality = 4; }},
        {"screen display", 0x001A, {0x00, 0x03}, [](DVRSYSCONFIG& c) { c.screen_display = 3; }},
        {"key frames", 0x001C, {0x00, 0x63}, [](DVRSYSCONFIG& c) { c.key_frame_interval = 99; }},
        {"vga", 0x001E, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.vga_resolution = 1; }},
        {"switch output", 0x0020, {0x00, 0x03}, [](DVRSYSCONFIG& c) { c.video_switch_output = 3; }},
        {"language", 0x0022, {0x00, 0x06}, [](DVRSYSCONFIG& c) { c.language = 6; }},
        {"segment", 0x0024, {0x00, 0xF0}, [](DVRSYSCONFIG& c) { c.segment_minutes = 240; }},
        {"rate changeable", 0x0026, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.rate_changeable = 1; }},
        {"frame rate", 0x0028, {0x00, 0x04}, [](DVRSYSCONFIG& c) { c.frame_rate = 4; }},
        {"explicit alarm", 0x002A, {0x00, 0x01}, [](DVRSYSCONFIG& c) { c.explicit_alarm = 1; }},
        {"contact type", 0x002C, {0x01}, [](DVRSYSCONFIG& c) { c.alarm_contact_type = 1; }},
        {"playback filter", 0x002D, {0x09}, [](DVRSYSCONFIG& c) { c.playback_filter = 9; }},
        {"ip", 0x002E, {192, 168, 1, 10}, [](DVRSYSCONFIG& c) { c.ip[0] = 192; c.ip[1] = 168; c.ip[2] = 1; c.ip[3] = 10; }},
        {"netmask", 0x0032, {255, 255, 255, 0}, [](DVRSYSCONFIG& c) { c.netmask[0] = 255; c.netmask[1] = 255; c.netmask[2] = 255; }},
        {"gateway", 0x0036, {192, 0, 0, 1}, [](DVRSYSCONFIG& c) { c.gateway[0] = 192; c.gateway[3] = 1; }},
        {"server port", 0x003A, {0x1F, 0x90}, [](DVRSYSCONFIG& c) { c.server_port = 8080; }},
        {"transport", 0x003C, {0x02}, [](DVRSYSCONFIG& c) { c.transport = 2; }},
        {"alarm centre ip", 0x003D, {10, 0, 0, 9}, [](DVRSYSCONFIG& c) { c.alarm_centre_ip[0] = 10; c.alarm_centre_ip[3] = 9; }},
        {"alarm centre off", 0x0041, {0x01}, [](DVRSYSCONFIG& c) { c.alarm_centre_reporting = 1; }},
        {"alarm centre port", 0x0042, {0x0F, 0xA0}, [](DVRSYSCONFIG& c) { c.alarm_centre_port = 4000; }},
        {"link speed", 0x0044, {0x04}, [](DVRSYSCONFIG& c) { c.link_speed = 4; }},
        {"baud rate", 0x0045, {0x03}, [](DVRSYSCONFIG& c) { c.baud_rate = 3; }},
        {"ch1 audio", 0x0046, {0x01}, [](DVRSYSCONFIG& c) { c.channels[0].audio = 1; }},
        {"ch1 ptz", 0x0047, {0x01}, [](DVRSYSCONFIG& c) { c.channels[0].ptz_connected = 1; }},
        {"ch1 protocol", 0x0048, {0x0E}, [](DVRSYSCONFIG& c) { c.channels[0].ptz_protocol = 14; }},
        {"ch1 pictures", 0x0049, {60, 50, 61, 62}, [](DVRSYSCONFIG& c) { c.channels[0].brightness = 60; c.channels[0].contrast = 50; c.channels[0].colour = 61; c.channels[0].saturation = 62; }},
        {"ch1 reserved", 0x004D, {7, 8}, [](DVRSYSCONFIG& c) { c.channels[0].reserved1[0] = 7; c.channels[0].reserved1[1] = 8; }},
        {"ch1 enabled", 0x004F, {0x01}, [](DVRSYSCONFIG& c) { c.channels[0].enabled = 1; }},
        {"ch1 reserved 2", 0x0050, {0x09}, [](DVRSYSCONFIG& c) { c.channels[0].reserved2 = 9; }},
        {"ch1 noise, days", 0x0051, {2, 200}, [](DVRSYSCONFIG& c) { c.channels[0].noise_reduction = 2; c.channels[0].days_kept = 200; }},
        {"ch1 name", 0x0053, {'G', 'a', 't', 'e'}, [](DVRSYSCONFIG& c) { korvex::SetFieldText(c.channels[0].name, "Gate"); }},
        {"ch16 name", 0x01BB, {'Y', 'a', 'r', 'd'}, [](DVRSYSCONFIG& c) { korvex::SetFieldText(c.channels[15].name, "Yard"); }},
        {"timer1 modes", 0x01C6, {4, 3, 1}, [](DVRSYSCONFIG& c) { c.timers[0].quality = 4; c.timers[0].frame_rate = 3; c.timers[0].frame_mode = 1; }},
        {"timer1 period1", 0x01C9, {8, 30, 5, 6, 17, 45, 7, 8, 1}, [](DVRSYSCONFIG& c) {
             // A period is nine bytes in this order: start hour and minute, two reserved, end hour
             // and minute, two reserved, off. Distinct values in the row make any swap of two of
             // them visible.
             auto& p = c.timers[0].periods[0];
             p.start_hour = 8; p.start_minute = 30; p.reserved1[0] = 5; p.reserved1[1] = 6;
             p.end_hour = 17; p.end_minute = 45; p.reserved2[0] = 7; p.reserved2[1] = 8; p.off = 1; }},
        {"timer16 period16 off", 0x0AF5, {0x01}, [](DVRSYSCONFIG& c) { c.timers[15].periods[15].off = 1; }},
        {"alarm1 times", 0x0AF6, {0x00, 0x1E, 0x03, 0xE7, 0x00, 0x63}, [](DVRSYSCONFIG& c) { c.alarm_inputs[0].alarm_time = 30; c.alarm_inputs[0].record_time = 999; c.alarm_inputs[0].ptz_action = 99; }},
        {"alarm1 bytes", 0x0AFC, {4, 3, 0xAB, 2, 1}, [](DVRSYSCONFIG& c) { auto& a = c.alarm_inputs[0]; a.output_port = 4; a.quality = 3; a.reserved = 0xAB; a.frame_rate = 2; a.frame_mode = 1; }},
        {"alarm1 period2", 0x0B0A, {23}, [](DVRSYSCONFIG& c) { c.alarm_inputs[0].periods[1].start_hour = 23; }},
        {"alarm16 period2 off", 0x0CC5, {0x01}, [](DVRSYSCONFIG& c) { c.alarm_inputs[15].periods[1].off = 1; }},
        {"motion1 times", 0x0CC6, {0x00, 0x05, 0x00, 0x1E, 0x00, 0x02}, [](DVRSYSCONFIG& c) { c.motion[0].alarm_time = 5; c.motion[0].record_time = 30; c.motion[0].ptz_action = 2; }},
        {"motion1 bytes", 0x0CCC, {1, 99, 4, 3, 1}, [](DVRSYSCONFIG& c) { auto& m = c.motion[0]; m.output_port = 1; m.sensitivity = 99; m.quality = 4; m.frame_rate = 3; m.frame_mode = 1; }},
        {"motion1 area row 1", 0x0CD1, {0x80, 0x01}, [](DVRSYSCONFIG& c) { c.motion[0].area.rows[0] = 0x8001; }},
        {"motion1 area row 12", 0x0CE7, {0xFF, 0xFE}, [](DVRSYSCONFIG& c) { c.motion[0].area.rows[11] = 0xFFFE; }},
        {"motion1 period1", 0x0CE9, {6}, [](DVRSYSCONFIG& c) { c.motion[0].periods[0].start_hour = 6; }},
        {"motion1 period2", 0x0CF2, {7}, [](DVRSYSCONFIG& c) { c.motion[0].periods[1].start_hour = 7; }},
        {"motion16 period2 off", 0x1015, {0x01}, [](DVRSYSCONFIG& c) { c.motion[15].periods[1].off = 1; }},
        {"viewer password", 0x1016, {'1', '2', '3', '4', '5', '6', 0}, [](DVRSYSCONFIG& c) { korvex::SetFieldText(c.viewer_password, "123456"); }},
        {"operator password", 0x101D, {'7'}, [](DVRSYSCONFIG& c) { korvex::SetFieldText(c.operator_password, "7"); }},
        {"admin password", 0x1024, {'8', '8'}, [](DVRSYSCONFIG& c) { korvex::SetFieldText(c.admin_password, "88"); }},
        {"operator ch1", 0x102B, {1, 1}, [](DVRSYSCONFIG& c) { c.operator_rights[0].live = 1; c.operator_rights[0].playback = 1; }},
        {"operator ch16 playback", 0x104A, {1}, [](DVRSYSCONFIG& c) { c.operator_rights[15].playback = 1; }},
        {"viewer ch1 live", 0x104B, {1}, [](DVRSYSCONFIG& c) { c.viewer_rights[0].live = 1; }},
        {"viewer ch16 playback", 0x106A, {1}, [](DVRSYSCONFIG& c) { c.viewer_rights[15].playback = 1; }},
        {"cover ch1", 0x106B, {0x01, 0x00, 0x10, 0x00, 0x04, 0x01, 0x50, 0x01, 0x1C},
         [](DVRSYSCONFIG& c) { c.cover[0] = {1, 16, 4, 336, 284}; }},
        {"cover ch16 height", 0x10F9, {0x01, 0x20}, [](DVRSYSCONFIG& c) { c.cover[15].height = 288; }},
    };
    for (const auto& tc : cases) {
        // A fresh record for each row, so that a value set by an earlier row can't appear in a
        // later comparison.
        DVRSYSCONFIG c;
        tc.set(c);
        // Filled with 0xEE rather than zero: the encoder must write the whole buffer, reserved and
        // unset fields included, or the leftover 0xEE breaks the comparison.
        std::vector<uint8_t> raw(kSysConfigSize, 0xEE);
        korvex::EncodeSysConfig(c, raw.data());
        std::vector<uint8_t> expected(kSysConfigSize, 0);
        std::copy(tc.bytes.begin(), tc.bytes.end(), expected.begin() + long(tc.offset));
        EXPECT_EQ(raw, expected) << tc.what;
    }
}

// Every byte of a record from the recorder, reserved ones included, goes back
// exactly as it came; since every field owns distinct bytes this also shows
// decode(encode(x)) == x.
TEST(SysConfig, EveryByteSurvivesDecodeAndEncode) {
    std::vector<uint8_t> in(kSysConfigSize);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint32_t s = 12345;
    for (auto& b : in) {
        s = s * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after a short cycle
        // and would make neighbouring fields too alike to show a mix-up.
        b = uint8_t(s >> 16);
    }
    DVRSYSCONFIG c;
    ASSERT_TRUE(korvex::DecodeSysConfig(in.data(), in.size(), &c));
    // Two fields are read by hand from the raw bytes, one near the start and the last one of the
    // offsets table. They show that decode itself reads big-endian, which comparing out with in
    // could not, as an error made in both directions cancels out.
    EXPECT_EQ(c.system_id, (in[8] << 8) | in[9]);
    EXPECT_EQ(c.cover[15].height, (in[0x10F9] << 8) | in[0x10FA]);
    std::vector<uint8_t> out(kSysConfigSize);
    korvex::EncodeSysConfig(c, out.data());
    EXPECT_EQ(out, in);
}

TEST(SysConfig, DecodeNeedsTheWholeRecord) {
    std::vector<uint8_t> in(kSysConfigSize, 0);
    DVRSYSCONFIG c;
    EXPECT_FALSE(korvex::DecodeSysConfig(in.data(), kSysConfigSize - 1, &c));
    // The size is right here, so the null pointer alone must cause the refusal.
    EXPECT_FALSE(korvex::DecodeSysConfig(nullptr, kSysConfigSize, &c));
    EXPECT_TRUE(korvex::DecodeSysConfig(in.data(), kSysConfigSize, &c));
    // Decoding succeeds on a record of zeros, which has no marker: the length check and the marker
    // check are separate, and a caller who needs the marker must ask for it.
    EXPECT_FALSE(korvex::HasConfigMarker(c));
    // Written as a number instead of the constant, so the constant itself is checked too.
    c.marker = 0x55AAAA55;
    EXPECT_TRUE(korvex::HasConfigMarker(c));
}

TEST(SysConfig, TextFieldsKeepTheirTerminator) {
    DVRSYSCONFIG c;
    korvex::SetFieldText(c.channels[2].name, "0123456789");  // 10 characters fill it
    EXPECT_EQ(c.channels[2].name[9], '9');
    // The name field is 11 bytes wide, so ten characters leave exactly the last byte for the
    // terminator.
    EXPECT_EQ(c.channels[2].name[10], '\0');
    EXPECT_EQ(korvex::FieldText(c.channels[2].name), "0123456789");

    korvex::SetFieldText(c.channels[2].name, "0123456789AB");  // cut to 10
    EXPECT_EQ(korvex::FieldText(c.channels[2].name), "0123456789");

    korvex::SetFieldText(c.channels[2].name, "Door");  // no tail of the older text stays
    // Starts at 4, just behind "Door", and runs to the field's end. Leftover digits there would be
    // sent to the recorder along with the new name.
    for (size_t i = 4; i < sizeof c.channels[2].name; ++i) EXPECT_EQ(c.channels[2].name[i], '\0') << i;

    // A field from the recorder without a terminator reads up to its width.
    for (auto& ch : c.admin_password) ch = '5';
    // The password field is seven bytes, all now '5'. Reading must stop at the width, since a
    // search for a terminator would run on past the field.
    EXPECT_EQ(korvex::FieldText(c.admin_password), "5555555");
}

}  // namespace

namespace {

TEST(SysConfig, PeriodAndMaskCellHelpers) {
    DVRSYSCONFIG c;
    // The periods lie in pairs by day: day 7, period 1 is index 7 * 2 + 1 = 15, the last of the
    // sixteen.
    korvex::TimerPeriod(c.timers[1], 7, 1).end_hour = 24;  // every day, second period
    EXPECT_EQ(c.timers[1].periods[15].end_hour, 24);

    auto& m = c.motion[0].area;
    korvex::SetMaskCell(m, 0, 0, true);
    korvex::SetMaskCell(m, 15, 11, true);
    korvex::SetMaskCell(m, 16, 0, true);   // outside the grid: ignored
    korvex::SetMaskCell(m, 0, 12, true);
    // Column 0 is a row's highest bit and column 15 its lowest. Row 0 holding just 0x8000 also
    // shows that the call for column 16 set nothing in it.
    EXPECT_EQ(m.rows[0], 0x8000);
    EXPECT_EQ(m.rows[11], 0x0001);
    EXPECT_TRUE(korvex::MaskCell(m, 15, 11));
    // Reading outside the grid answers false, in line with the writes there being ignored.
    EXPECT_FALSE(korvex::MaskCell(m, 16, 0));
    // Clearing takes away that one bit, the only one set in row 0.
    korvex::SetMaskCell(m, 0, 0, false);
    EXPECT_EQ(m.rows[0], 0);
}

TEST(SysConfig, AddressText) {
    const uint8_t a[4] = {192, 168, 1, 5};
    // Each part is padded to three digits, so the text has a fixed length of 15 characters.
    EXPECT_EQ(korvex::FormatAddress(a), "192.168.001.005");
    const struct {
        const char* text;
        bool ok;
        // For a refused text these are the sevens that out was filled with, not a parsed result.
        uint8_t bytes[4];
    } cases[] = {
        {"192.168.001.005", true, {192, 168, 1, 5}},
        {"10.0.0.1", true, {10, 0, 0, 1}},
        {"  1.  2.  3.  4", true, {1, 2, 3, 4}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"256.1.1.1", false, {7, 7, 7, 7}},
        {"1.2.3", false, {7, 7, 7, 7}},
        {"1.2.3.4.5", false, {7, 7, 7, 7}},
        {"1..3.4", false, {7, 7, 7, 7}},
        {"", false, {7, 7, 7, 7}},
    };
    for (const auto& tc : cases) {
        // The sevens reveal a partial write. A parser that stored parts as it read them would turn
        // "1.2.3" into 1, 2, 3, 7 before refusing it. The output may change only when the whole
        // text is accepted, so a caller's old address survives bad input.
        uint8_t out[4] = {7, 7, 7, 7};
        EXPECT_EQ(korvex::ParseAddress(tc.text, out), tc.ok) << tc.text;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], tc.bytes[i]) << tc.text;
    }
}

}  // namespace
