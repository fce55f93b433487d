// The administrator edits a recorder's system configuration in Korvex: one
// field on every page, the privacy mask, the camera page applied to all
// channels, the recorder's clock; the simulated recorder must receive exactly
// those changes and nothing else.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "client/Mainids.h"
#include "client/Recconfigids.h"
#include "client/Sysconfigids.h"
#include "recorder/config/config_exchange.h"
#include "recorder/config/recconfig.h"
#include "recorder/config/sysconfig.h"
#include "tests/driver/guidriver.h"
#include "tests/korvex/korvexsession.h"
#include "tests/support/hex.h"

using namespace guidriver;
using namespace korvextest;
using namespace testsupport;
namespace ids = sysconfigids;

namespace {

constexpr int kWaitMs = kRecsimWaitMs;
constexpr int kChannels = 4;

std::string HostBook(int port) { return HostBookXml({{"Gate", "127.0.0.1", port, 4, {}}}); }

std::string Hex(const uint8_t* p, size_t n) { return testsupport::Hex(p, n, ""); }

template <size_t N>
void Name(char (&field)[N], const std::string& text) {
  korvex::SetFieldText(field, text);
}

// A record as a recorder might hold it: every field the dialog shows holds a
// value its box can show, every other byte (reserved ones, schedules, motion
// areas) a pattern that must come back untouched.
korvex::DVRSYSCONFIG SeedSysConfig() {
  uint8_t bytes[korvex::kSysConfigSize];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  korvex::DVRSYSCONFIG r;
  korvex::DecodeSysConfig(bytes, sizeof bytes, &r);
  r.marker = korvex::kSysConfigMarker;
  r.system_id = 17;
  r.sequence_dwell = 5;
  r.cover_type = 1;
  r.auto_record = 0;
  r.video_standard = 0;
  r.key_lock_time = 30;
  r.alarm_beep = 1;
  r.record_ahead = 0;
  r.manual_quality = 2;
  r.screen_display = 3;
  r.key_frame_interval = 25;
  r.vga_resolution = 1;
  r.video_switch_output = 2;
  r.language = 0;
  r.rate_changeable = 1;
  r.frame_rate = 2;
  r.explicit_alarm = 0;
  r.alarm_contact_type = 1;
  r.playback_filter = 3;
  const uint8_t ip[4] = {192, 168, 1, 20}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1},
                centre[4] = {192, 168, 1, 9};
  for (int i = 0; i < 4; ++i) {
    r.ip[i] = ip[i];
    r.netmask[i] = mask[i];
    r.gateway[i] = gw[i];
    r.alarm_centre_ip[i] = centre[i];
  }
  r.server_port = 5000;
  r.transport = 1;
  r.alarm_centre_reporting = 1;
  r.alarm_centre_port = 4000;
  r.link_speed = 0;
  r.baud_rate = 3;
  for (int c = 0; c < 16; ++c) {
    korvex::CHANNELCONFIG& ch = r.channels[c];
    ch.audio = static_cast<uint8_t>(c % 2);
    ch.ptz_connected = static_cast<uint8_t>(c % 2);
    ch.ptz_protocol = static_cast<uint8_t>(c % 15);
    ch.brightness = static_cast<uint8_t>(10 + c);
    ch.contrast = static_cast<uint8_t>(20 + c);
    ch.colour = static_cast<uint8_t>(30 + c);
    ch.saturation = static_cast<uint8_t>(40 + c);
    ch.enabled = static_cast<uint8_t>(c == 0 ? 0 : c % 2);
    ch.noise_reduction = static_cast<uint8_t>(c % 3);
    ch.days_kept = static_cast<uint8_t>(10 * c);
    Name(ch.name, "Cam" + std::to_string(c + 1));
    r.operator_rights[c] = {static_cast<uint8_t>(c % 2), 0};
    r.viewer_rights[c] = {0, static_cast<uint8_t>(c % 2)};
    r.cover[c] = {static_cast<uint8_t>(c % 2), static_cast<uint16_t>(16 * c), static_cast<uint16_t>(4 * c), 32, 16};
  }
  Name(r.viewer_password, "111111");
  Name(r.operator_password, "2222");
  Name(r.admin_password, "333");
  return r;
}

korvex::DVRRECCONFIG SeedRecConfig() {
  uint8_t bytes[korvex::kRecConfigSize];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 5 + 1);
  korvex::DVRRECCONFIG r;
  korvex::DecodeRecConfig(bytes, sizeof bytes, &r);
  r.video_users = 5;
  r.alarm_output = 2;
  r.occlusion_detection = 1;
  r.occlusion_sensitivity = 33;
  r.disk_error_report = 0;
  for (int c = 0; c < 16; ++c) {
    korvex::PTZENTRY& e = r.ptz[c];
    e.connected = static_cast<uint8_t>(c % 2);
    e.baud_rate = 3;
    e.parity = 1;
    e.protocol = 2;
    e.address = static_cast<uint8_t>(c + 1);
    e.speed = 0;
    e.v_reverse = e.h_reverse = e.continuous = static_cast<uint8_t>(c % 2);
  }
  return r;
}

std::string SysHex(const korvex::DVRSYSCONFIG& r) {
  uint8_t b[korvex::kSysConfigSize];
  korvex::EncodeSysConfig(r, b);
  return Hex(b, sizeof b);
}
std::string RecHex(const korvex::DVRRECCONFIG& r) {
  uint8_t b[korvex::kRecConfigSize];
  korvex::EncodeRecConfig(r, b);
  return Hex(b, sizeof b);
}

// Bytes that an edit leaves at an offset of a record, as the records' layout
// places the field.
struct Patch {
  size_t offset;
  std::vector<uint8_t> bytes;
};

// A record's hex text with the patches put in, in order.
std::string Patched(std::string hex, const std::vector<Patch>& patches) {
  for (const Patch& p : patches) hex.replace(2 * p.offset, 2 * p.bytes.size(), Hex(p.bytes.data(), p.bytes.size()));
  return hex;
}

// Offsets in the system record: channel c's block, its mask entry.
constexpr size_t Channel(int c) { return 0x46 + 24 * static_cast<size_t>(c); }
constexpr size_t Mask(int c) { return 0x106B + 9 * static_cast<size_t>(c); }

// A date and time picker of the other process: the value is set, then the
// operator steps its first field up and back down, which the picker reports
// as changes. Returns what the picker holds afterwards.
bool SetPicker(HWND picker, const SYSTEMTIME& st, SYSTEMTIME* now) {
  DWORD pid = 0;
  GetWindowThreadProcessId(picker, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return false;
  void* remote = VirtualAllocEx(process, nullptr, sizeof st, MEM_COMMIT, PAGE_READWRITE);
  bool ok = remote && WriteProcessMemory(process, remote, &st, sizeof st, nullptr) &&
            SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(remote)) != 0;
  // A step up and back down on the first field makes the picker tell its
  // owner of a change, as typing would. Under load a posted click can land
  // after the keys; the steps are made again until the picker shows the value.
  const bool timePicker = (GetWindowLongA(picker, GWL_STYLE) & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
  auto shows = [&](const SYSTEMTIME& t) {
    return timePicker ? t.wHour == st.wHour && t.wMinute == st.wMinute
                      : t.wYear == st.wYear && t.wMonth == st.wMonth && t.wDay == st.wDay;
  };
  for (int attempt = 0; ok && attempt < 3; ++attempt) {
    if (attempt > 0) {
      ok = WriteProcessMemory(process, remote, &st, sizeof st, nullptr) &&
           SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(remote)) != 0;
    }
    RECT r;
    GetClientRect(picker, &r);
    MouseClick(picker, 6, r.bottom / 2);
    ok = ok && Sync(picker);
    PressKey(picker, VK_UP);
    PressKey(picker, VK_DOWN);
    ok = ok && SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(remote)) == GDT_VALID &&
         ReadProcessMemory(process, remote, now, sizeof *now, nullptr);
    if (ok && shows(*now)) break;
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return ok;
}

class korvex_SysConfig : public KorvexSession {
 protected:
  korvex_SysConfig() : KorvexSession("sysconfig") {}

  void Start() {
    if (!rec_.Start("--channels " + std::to_string(kChannels))) GTEST_SKIP() << "no simulated recorder";
    ASSERT_TRUE(folder_.Ok());
    ASSERT_TRUE(WriteFile(folder_.Path() + "PTZProtocol.lst", "Pelco-D\r\nPelco-P\r\nSamsung\r\nPanasonic\r\nLilin\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartKorvex(HostBook(rec_.port())));
  }

  HWND Child(int id) {
    ChildQuery q;
    q.id = id;
    HWND h = FindChild(dlg_, q);
    EXPECT_NE(h, nullptr) << "no control " << id;
    return h;
  }
  void Type(int id, const std::string& text) { ASSERT_TRUE(SetText(Child(id), text)); }
  void Choose(int id, int index) { ASSERT_TRUE(SelectCombo(Child(id), index)); }
  void Page(int index) {
    ASSERT_TRUE(SelectTab(Child(ids::kPageControl), index));
    ASSERT_TRUE(Sync(dlg_));
  }

  // The administrator login through the main window's connect button.
  void LoginAsAdministrator() {
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(LogInAsAdministrator("1234", mainids::kRemoteConfigBtn));
    EXPECT_NE(rec_.Wait("reports on", kWaitMs, mark), "");
  }

  void OpenSystemConfig() {
    // The dialog comes after a fetch, which a loaded machine makes slow.
    dlg_ = ChooseAdminItem(0, "TSystemConfig");
    ASSERT_NE(dlg_, nullptr) << "no system configuration dialog";
    ASSERT_TRUE(Sync(dlg_));
  }

  HWND dlg_ = nullptr;
};

TEST_F(korvex_SysConfig, EveryPageWritesItsFieldAndNothingElse) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const korvex::DVRSYSCONFIG seeded = SeedSysConfig();
  const korvex::DVRRECCONFIG seededRec = SeedRecConfig();
  const std::string seededHex = SysHex(seeded), seededRecHex = RecHex(seededRec);
  ASSERT_EQ(rec_.Control("config sys " + seededHex), "ok");
  ASSERT_EQ(rec_.Control("config rec " + seededRecHex), "ok");
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  const int mark = rec_.Mark();
  ASSERT_NO_FATAL_FAILURE(OpenSystemConfig());
  // What each edit leaves in the records; every other byte goes back as seeded.
  std::vector<Patch> want, wantRec;

  // The pages show the records, each once it is shown; showing them is no edit.
  EXPECT_EQ(GetText(Child(ids::kSystemId)), "17");
  ASSERT_NO_FATAL_FAILURE(Page(3));
  EXPECT_EQ(GetText(Child(ids::kHostIP)), "192.168.001.020");
  ASSERT_NO_FATAL_FAILURE(Page(1));
  EXPECT_EQ(ComboItems(Child(ids::kVideoChannel)), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(GetText(Child(ids::kChannelName)), "Cam1");
  ASSERT_NO_FATAL_FAILURE(Page(2));
  EXPECT_FALSE(IsEnabled(Child(ids::kAudio1 + kChannels)));
  ASSERT_NO_FATAL_FAILURE(Page(0));
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));

  // System: a field and the recorder's clock.
  Type(ids::kSystemId, "123");
  want.push_back({0x0008, {0x00, 123}});
  SYSTEMTIME date{}, time{};
  date.wYear = 2031, date.wMonth = 5, date.wDay = 6;
  time.wYear = 2031, time.wMonth = 5, time.wDay = 6, time.wHour = 7, time.wMinute = 8;
  SYSTEMTIME shownDate{}, shownTime{};
  ASSERT_TRUE(SetPicker(Child(ids::kDate), date, &shownDate));
  ASSERT_TRUE(SetPicker(Child(ids::kTime), time, &shownTime));
  EXPECT_EQ(shownDate.wYear, 2031);
  EXPECT_EQ(shownDate.wMonth, 5);
  EXPECT_EQ(shownDate.wDay, 6);
  EXPECT_EQ(shownTime.wHour, 7);
  EXPECT_EQ(shownTime.wMinute, 8);
  EXPECT_TRUE(IsEnabled(Child(ids::kApply)));

  // Camera: mask active and noise reduction applied to all channels, then the
  // first channel's name and privacy mask rectangle.
  ASSERT_NO_FATAL_FAILURE(Page(1));
  Choose(ids::kMaskActive, 1);
  Choose(ids::kNoise, 2);
  ASSERT_TRUE(Click(Child(ids::kCameraApplyAll)));
  // Channel 1's protocol (0), enabled state (0, yes) and days kept (0) go to
  // all four with the two choices (the mask's flag 1, active).
  for (int c = 0; c < kChannels; ++c) {
    want.push_back({Channel(c) + 0x02, {0}});
    want.push_back({Channel(c) + 0x09, {0}});
    want.push_back({Channel(c) + 0x0B, {2, 0}});
    want.push_back({Mask(c), {1}});
  }
  Type(ids::kChannelName, "Porch");
  want.push_back({Channel(0) + 0x0D, {'P', 'o', 'r', 'c', 'h', 0, 0, 0, 0, 0, 0}});
  ClickAsync(Child(ids::kMaskButton));
  WindowQuery mq;
  mq.cls = "TArea_mask";
  mq.pid = app_.Pid();
  HWND mask = WaitForWindow(mq, kWaitMs);
  ASSERT_NE(mask, nullptr) << "no privacy mask dialog";
  ChildQuery q;
  auto maskBox = [&](int id) {
    q.id = id;
    return FindChild(mask, q);
  };
  EXPECT_EQ(GetText(maskBox(ids::kMaskStartX)), "0");
  EXPECT_EQ(GetText(maskBox(ids::kMaskWidth)), "32");
  EXPECT_EQ(GetText(maskBox(ids::kMaskHeight)), "16");
  // Both values pass their own checks, but the rectangle would leave the picture.
  ASSERT_TRUE(SetText(maskBox(ids::kMaskStartX), "336"));
  ASSERT_TRUE(SetText(maskBox(ids::kMaskWidth), "32"));
  ClickAsync(maskBox(ids::kMaskOK));
  EXPECT_EQ(AnswerBox(), English("IDM_M47"));
  ASSERT_TRUE(IsShown(mask));
  const std::pair<int, const char*> boxes[] = {
      {ids::kMaskStartX, "20"}, {ids::kMaskStartY, "30"}, {ids::kMaskWidth, "100"}, {ids::kMaskHeight, "50"}};
  for (const auto& b : boxes) {
    q.id = b.first;
    HWND box = FindChild(mask, q);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(SetText(box, b.second));
  }
  q.id = ids::kMaskOK;
  ASSERT_TRUE(Click(FindChild(mask, q)));
  ASSERT_TRUE(WaitForWindowGone(mask, kWaitMs));
  // On the recorder's grid (16 across, 4 down): x 16, y 32, width 96, height 52.
  want.push_back({Mask(0), {1, 0, 16, 0, 32, 0, 96, 0, 52}});

  // Audio of channel 2.
  ASSERT_NO_FATAL_FAILURE(Page(2));
  Choose(ids::kAudio1 + 1, 0);
  want.push_back({Channel(1) + 0x00, {0}});

  // Net: an address part above 255 is refused and nothing is sent.
  ASSERT_NO_FATAL_FAILURE(Page(3));
  Type(ids::kHostIP, "300.1.2.3");
  ClickAsync(Child(ids::kApply));
  EXPECT_EQ(AnswerBox(), English("IDM_M39"));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
  EXPECT_EQ(rec_.Count("rx cmd=0x100e"), 0);
  Type(ids::kHostIP, "10.1.2.3");
  want.push_back({0x002E, {10, 1, 2, 3}});

  // Password of the operator.
  ASSERT_NO_FATAL_FAILURE(Page(4));
  Type(ids::kOperator, "4321");
  Type(ids::kOperatorConfirm, "4321");
  want.push_back({0x101D, {'4', '3', '2', '1', 0, 0, 0}});

  // Adjust: brightness of channel 2.
  ASSERT_NO_FATAL_FAILURE(Page(5));
  Choose(ids::kAdjustChannel, 1);
  EXPECT_EQ(GetText(Child(ids::kBrightness)), "11");
  Type(ids::kBrightness, "42");
  want.push_back({Channel(1) + 0x03, {42}});

  // User right: the viewer's playback of channel 1.
  ASSERT_NO_FATAL_FAILURE(Page(6));
  Choose(ids::kRightPlaybackViewer, 1);
  want.push_back({0x104C, {1}});

  // Serial port.
  ASSERT_NO_FATAL_FAILURE(Page(7));
  Choose(ids::kBaudRate, 4);
  want.push_back({0x0045, {4}});

  // Extend: the record configuration is fetched when its page is first shown.
  ASSERT_NO_FATAL_FAILURE(Page(8));
  EXPECT_FALSE(rec_.Wait("rx cmd=0x1018", kWaitMs, mark).empty());
  EXPECT_EQ(GetText(Child(ids::kUserCount)), "5");
  Type(ids::kUserCount, "12");
  wantRec.push_back({0x000, {12}});

  // PTZ settings of channel 1.
  ASSERT_NO_FATAL_FAILURE(Page(9));
  EXPECT_EQ(ComboItems(Child(ids::kPtzProtocol)).size(), 5u);
  Type(ids::kPtzAddress, "77");
  Choose(ids::kPtzSpeed, 2);
  Choose(ids::kPtzProtocol, 4);
  wantRec.push_back({0x016 + 3, {4, 77, 2}});  // channel 1's protocol, address, speed

  // Apply: the address change asks for the notice.
  ClickAsync(Child(ids::kApply));
  EXPECT_EQ(AnswerBox(), English("IDM_M380"));
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_FALSE(IsEnabled(Child(ids::kApply)));

  // Exactly one write of each record and one clock command, with the bytes
  // the edits make of the records as fetched.
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x101a"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x100e"), 1);
  EXPECT_EQ(rec_.Count("violation"), 0);
  const std::string write = rec_.Wait("rx cmd=0x1002", kWaitMs, mark);
  EXPECT_EQ(Field(write, "len"), "4355");
  const std::string sysHex = Patched(seededHex, want);
  // The log shows the three passwords masked; the record the recorder keeps
  // has them in full.
  std::string wantMessage = "00001002" "0004" "10fb" + sysHex;
  wantMessage.replace(2 * (8 + korvex::kSysPasswords), 2 * 21, std::string(2 * 21, '*'));
  const std::string gotMessage = Field(write, "hex");
  EXPECT_EQ(gotMessage.size(), wantMessage.size());
  for (size_t i = 0; i < wantMessage.size() && i < gotMessage.size(); i += 2) {
    if (gotMessage.compare(i, 2, wantMessage, i, 2) != 0) {
      ADD_FAILURE() << "byte " << (i / 2) << " got " << gotMessage.substr(i, 2) << " want "
                    << wantMessage.substr(i, 2);
      break;
    }
  }
  EXPECT_EQ(rec_.Control("config sys"), "ok " + sysHex);
  EXPECT_EQ(rec_.Control("config rec"), "ok " + Patched(seededRecHex, wantRec));
  const std::string clock = rec_.Wait("rx cmd=0x100e", kWaitMs, mark);
  EXPECT_EQ(Field(clock, "hex"), "0000100e" "07ef0506" "07080000");

  // The run-time entry of the local log.
  std::string log;
  ASSERT_TRUE(ReadFile(folder_.Path() + "LocalLog.ini", log));
  EXPECT_NE(log.find("/Gate  " + English("IDS_WRITELOG")), std::string::npos) << log;

  Click(Child(ids::kReturn));
  EXPECT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
}

// Showing a page fills its controls from the records; that is no edit, nor
// is choosing which PTZ channel the page shows.
TEST_F(korvex_SysConfig, VisitingEveryPageWithoutAnEditLeavesApplyOff) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(rec_.Control("config sys " + SysHex(SeedSysConfig())), "ok");
  ASSERT_EQ(rec_.Control("config rec " + RecHex(SeedRecConfig())), "ok");
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  ASSERT_NO_FATAL_FAILURE(OpenSystemConfig());
  for (int page : {8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    ASSERT_NO_FATAL_FAILURE(Page(page));
    EXPECT_FALSE(IsEnabled(Child(ids::kApply))) << "after page " << page;
  }
  Choose(ids::kPtzChannel, 1);
  ASSERT_TRUE(Sync(dlg_));
  EXPECT_EQ(GetText(Child(ids::kPtzAddress)), "2") << "channel 2's entry shows";
  EXPECT_FALSE(IsEnabled(Child(ids::kApply))) << "after the PTZ channel";
  Click(Child(ids::kReturn));
  EXPECT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
  EXPECT_EQ(rec_.Count("rx cmd=0x101a"), 0);
}

// What Apply says after a change of one control: a changed address or port
// asks the operator to connect again, other settings the recorder takes at
// its next restart say so, the rest is a plain confirmation.
TEST_F(korvex_SysConfig, ApplyTellsWhatTheChangeNeeds) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(rec_.Control("config sys " + SysHex(SeedSysConfig())), "ok");
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  ASSERT_NO_FATAL_FAILURE(OpenSystemConfig());
  struct Case {
    int page, id;
    const char* text;  // typed, or empty to choose
    int item;
    const char* told;
  };
  const Case cases[] = {
      {0, ids::kSystemId, "18", 0, "IDM_M37"},
      {3, ids::kNetMask, "255.255.0.0", 0, "IDM_M381"},
      {3, ids::kLinkSpeed, "", 2, "IDM_M381"},
      {3, ids::kGateway, "192.168.1.254", 0, "IDM_M381"},
      {3, ids::kServerPort, "5001", 0, "IDM_M380"},
      {3, ids::kHostIP, "192.168.1.21", 0, "IDM_M380"},
      {0, ids::kSystemId, "19", 0, "IDM_M37"},
  };
  int writes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("control " + std::to_string(c.id));
    ASSERT_NO_FATAL_FAILURE(Page(c.page));
    if (*c.text)
      Type(c.id, c.text);
    else
      Choose(c.id, c.item);
    ASSERT_TRUE(IsEnabled(Child(ids::kApply)));
    ClickAsync(Child(ids::kApply));
    EXPECT_EQ(AnswerBox(), English(c.told));
    ASSERT_TRUE(Sync(dlg_));
    EXPECT_EQ(rec_.Count("rx cmd=0x1002"), ++writes);
  }
}

// A field's check runs when the operator moves to another field, not when
// its own message box takes the focus from the field Tab reached: with both
// times 0, leaving the key-lock time tells only of it, and the focus goes
// back to it; leaving the sequence dwell later tells of that one.
TEST_F(korvex_SysConfig, LeavingAFieldChecksItAloneAndItsBoxChecksNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  korvex::DVRSYSCONFIG seeded = SeedSysConfig();
  seeded.key_lock_time = 0;
  seeded.sequence_dwell = 0;
  ASSERT_EQ(rec_.Control("config sys " + SysHex(seeded)), "ok");
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  ASSERT_NO_FATAL_FAILURE(OpenSystemConfig());
  const HWND keyLock = Child(ids::kAutoLockTime), dwell = Child(ids::kSwitchTime);
  ASSERT_TRUE(RealClick(keyLock, 5, 5));
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(dlg_) == keyLock; }, kWaitMs));
  struct Leave {
    HWND from;
    const char* told;
    const char* mended;
  };
  const Leave leaves[] = {{keyLock, "IDM_M42", "005"}, {dwell, "IDM_M43", "010"}};
  for (const Leave& l : leaves) {
    SCOPED_TRACE(l.told);
    if (FocusOf(dlg_) != l.from) {
      ASSERT_TRUE(RealClick(l.from, 5, 5));
      ASSERT_TRUE(WaitUntil([&] { return FocusOf(dlg_) == l.from; }, kWaitMs));
    }
    ASSERT_EQ(FocusOf(dlg_), l.from);
    // Tab leaves the field: its box (whose loop takes the keys' mark), and
    // once it is answered, the focus back in the mended field, no other box.
    ASSERT_TRUE(RealKeys(dlg_, {VK_TAB}));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(app_.Pid(), box, kWaitMs)) << "no box";
    EXPECT_EQ(box.text, English(l.told));
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(dlg_) == l.from; }, kWaitMs));
    EXPECT_EQ(GetText(l.from), l.mended);
    ASSERT_TRUE(Sync(dlg_));
    WindowQuery boxes;
    boxes.cls = "#32770";
    boxes.pid = app_.Pid();
    EXPECT_TRUE(FindTopWindows(boxes).empty()) << "another box: " << GetText(FindTopWindows(boxes)[0]);
  }
}

// A session that breaks off while Apply writes (the recorder stalls past the
// wait, or drops the connection) is told once, with the connection's text,
// and the window shows the operator logged out: nothing more can be written.
TEST_F(korvex_SysConfig, LostSessionDuringApplyLogsTheWindowOut) {
  ShortenRecorderWait();
  ASSERT_NO_FATAL_FAILURE(Start());
  if (IsSkipped()) return;
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "stalled");
    const int mark = rec_.Mark();
    ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
    const std::string login = rec_.Wait("login type=1 result=accepted", kWaitMs, mark);
    ASSERT_NE(login, "");
    dlg_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSystemConfig());
    Type(ids::kSystemId, "99");
    if (drop) {
      ASSERT_EQ(rec_.Control("kick session=" + Field(login, "session")).rfind("ok", 0), 0u);
      ASSERT_NE(rec_.Wait("kick", kWaitMs, mark), "");
    } else {
      ASSERT_EQ(rec_.Control("fault admin.silent cmd=0x1002"), "ok");
    }
    ClickAsync(Child(ids::kApply));
    EXPECT_EQ(AnswerBox(), English("IDM_M14"));
    EXPECT_TRUE(WaitForWindowGone(dlg_, kWaitMs)) << "the dialog stays open";
    MessageBoxInfo box;
    EXPECT_FALSE(WaitForMessageBox(app_.Pid(), box, 1000)) << "a second box: " << box.text;
    EXPECT_FALSE(IsEnabled(Ctl(mainids::kRemoteConfigBtn)));
    EXPECT_FALSE(IsShown(Ctl(mainids::kStatusPanel)));
    EXPECT_EQ(HintOf(Ctl(mainids::kRemoteConnectBtn)), English("ID_MAIN_REMOTECONNECT_BH1"));
    EXPECT_EQ(GetText(Ctl(mainids::kHostLable)), "");
    EXPECT_NE(rec_.Wait("disconnect session=" + Field(login, "session"), kWaitMs, mark), "");
  }
  // The connect button logs in again.
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  EXPECT_EQ(rec_.Count("violation"), 0);
}

// The record configuration is fetched when its pages are first shown; a fetch
// the recorder answers wrongly ends the dialog and the session, and nothing
// that was not read is ever written back.
TEST_F(korvex_SysConfig, FailedRecordConfigurationFetchWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  ASSERT_NO_FATAL_FAILURE(OpenSystemConfig());
  Type(ids::kSystemId, "99");
  ASSERT_EQ(rec_.Control("fault admin.wrong-reply cmd=0x1018"), "ok");
  // Posted: the page switch shows a box before it returns.
  PostMessageA(Child(ids::kPageControl), TCM_SETCURFOCUS, 8, 0);
  EXPECT_EQ(AnswerBox(), English("IDM_M10"));
  EXPECT_TRUE(WaitForWindowGone(dlg_, kWaitMs)) << "the dialog stays open";
  EXPECT_EQ(rec_.Count("fault admin.wrong-reply"), 1);
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
  EXPECT_EQ(rec_.Count("rx cmd=0x101a"), 0);
  HWND config = Ctl(mainids::kRemoteConfigBtn);
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(config); }, kWaitMs)) << "the session goes on";
}

// A fetch that fails while the connection stays up (a reply body shorter than
// the record) never opens the dialog on the record of an earlier opening:
// Apply would write it back over the recorder's newer settings.
TEST_F(korvex_SysConfig, AFailedFetchNeverShowsTheRecordOfAnEarlierOpening) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  ASSERT_NO_FATAL_FAILURE(OpenSystemConfig());
  Click(Child(ids::kReturn));
  ASSERT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
  korvex::DVRSYSCONFIG newer = SeedSysConfig();
  newer.system_id = 77;
  ASSERT_EQ(rec_.Control("config sys " + SysHex(newer)), "ok");
  ASSERT_EQ(rec_.Control("fault admin.short-body cmd=0x1000"), "ok");
  HWND shown = ChooseAdminItem(0, "TSystemConfig");
  EXPECT_EQ(shown, nullptr) << "the dialog opened on the older record";
  if (shown) {
    dlg_ = shown;
    Click(Child(ids::kReturn));
  } else {
    EXPECT_EQ(AnswerBox(), English("IDM_M10"));
  }
  EXPECT_EQ(rec_.Count("fault admin.short-body"), 1);
  HWND config = Ctl(mainids::kRemoteConfigBtn);
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(config); }, kWaitMs)) << "the session goes on";
  EXPECT_EQ(rec_.Count("rx cmd=0x1002"), 0);
  EXPECT_EQ(rec_.Control("config sys"), "ok " + SysHex(newer));
}

// A slow recorder: while the records a configuration dialog opens on are on
// their way, the main window answers the operator; the dialog then opens on
// the recorder's values.
TEST_F(korvex_SysConfig, MainWindowAnswersWhileASlowRecorderSendsTheRecordsADialogOpensOn) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(rec_.Control("config sys " + SysHex(SeedSysConfig())), "ok");
  ASSERT_NO_FATAL_FAILURE(LoginAsAdministrator());
  struct Case {
    int row;
    const char* cls;
    const char* held;   // the request whose reply the recorder holds back
    const char* reply;  // that reply
    int returnId;
  };
  const Case cases[] = {{0, "TSystemConfig", "0x1000", "cmd=0x1001", ids::kReturn},
                        {1, "TRecorderConfig", "0x1018", "cmd=0x1019", recconfigids::kReturn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    const std::string replied = std::string("tx proto=tcp ") + c.reply;
    const int before = rec_.Count(replied);
    const int mark = rec_.Mark();
    ASSERT_EQ(rec_.Control(std::string("fault admin.delay=5000 cmd=") + c.held), "ok");
    ASSERT_TRUE(ChooseFromPopupMenu(
        app_.Pid(), [&] { ClickButton(mainids::kRemoteConfigBtn); }, c.row,
        [&] { return !rec_.Wait("fault admin.delay=5000", 0, mark).empty(); }, true, 3, kWaitMs))
        << "no request";
    int answersWhileHeld = 0;
    WaitUntil(
        [&] {
          if (rec_.Count(replied) != before) return true;
          if (AnswersWhile(main_, [&] { return rec_.Count(replied) == before; })) ++answersWhileHeld;
          return false;
        },
        kWaitMs);
    EXPECT_GE(answersWhileHeld, 3) << "the main window answered only " << answersWhileHeld
                                   << " times before the recorder replied";
    ASSERT_NE(rec_.Count(replied), before) << "the recorder never replied";
    dlg_ = WaitForForm(c.cls);
    ASSERT_NE(dlg_, nullptr) << "no dialog after the reply";
    ASSERT_TRUE(Sync(dlg_));
    if (c.row == 0) {
      EXPECT_EQ(GetText(Child(ids::kSystemId)), "17");
    } else {
      EXPECT_EQ(ComboItems(Child(recconfigids::kTimerChannel)).size(), static_cast<size_t>(kChannels));
    }
    ASSERT_TRUE(Click(Child(c.returnId)));
    ASSERT_TRUE(WaitForWindowGone(dlg_, kWaitMs));
  }
  EXPECT_EQ(rec_.Count("violation"), 0);
}

}  // namespace
