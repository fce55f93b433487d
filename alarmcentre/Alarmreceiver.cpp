#include "alarmcentre/Alarmreceiver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "alarmcentre/Alarm.h"
#include "alarmcentre/Alertinfo.h"
#include "alarmcentre/core/recorder_caption.h"
#include "alarmcentre/core/settings.h"
#include "suite/messages.h"
#include "ui/textsource.h"
#include "ui/xmldoc.h"

namespace {

// The window's table holds 500 recorders; a further one takes the place of
// the one silent longest.
constexpr int kMaxRecorders = 500;
constexpr int kReadsPerNotice = 256;

std::string Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char s[32];
  std::snprintf(s, sizeof s, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return s;
}

// Simplified to traditional and GB2312 to Big5, through the platform's tables.
std::string GbToBig5(const std::string& gb) {
  if (gb.empty()) return gb;
  const int u = MultiByteToWideChar(936, 0, gb.c_str(), -1, nullptr, 0);
  if (u <= 0) return gb;
  std::string mapped(size_t(u) * 2, '\0');
  int m = LCMapStringA(MAKELCID(2052, SORT_DEFAULT), LCMAP_TRADITIONAL_CHINESE, gb.c_str(), -1, &mapped[0],
                       int(mapped.size()));
  if (m <= 0) mapped = gb;
  else mapped.resize(size_t(m - 1));
  std::wstring wide(size_t(u), L'\0');
  int w = MultiByteToWideChar(936, 0, mapped.c_str(), -1, &wide[0], u);
  if (w <= 0) return gb;
  wide.resize(size_t(w - 1));
  const int b = WideCharToMultiByte(950, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (b <= 0) return gb;
  std::string out(size_t(b), '\0');
  WideCharToMultiByte(950, 0, wide.c_str(), -1, &out[0], b, nullptr, nullptr);
  out.resize(size_t(b - 1));
  return out;
}

std::string ConvertRecorderText(const std::string& text) { return GetACP() == 950 ? GbToBig5(text) : text; }

// The first row with that caption, or none.
TListItem* FindRow(TListView* view, const std::string& caption) {
  for (int i = 0; i < view->Items->Count(); ++i)
    if (view->Items->Item(i)->Caption() == caption) return view->Items->Item(i);
  return nullptr;
}

// Replaces the row's sub-items, or inserts a new row at the top.
void PutRow(TListView* view, TListItem* row, const std::string& caption, const std::vector<std::string>& subs) {
  if (row) {
    for (size_t k = 0; k < subs.size(); ++k) row->SubItems->Put(int(k), subs[k]);
    return;
  }
  row = view->Items->Insert(0);
  row->SetCaption(caption);
  for (const std::string& s : subs) row->SubItems->Add(s);
}

}  // namespace

AlarmReceiver::AlarmReceiver(int port, HWND window, const std::string& logFolder)
    : window_(window), logFolder_(logFolder) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
    throw std::runtime_error("Cann't initialize socket,fail to start sentova!");
  wsa_ = true;
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) {
    WSACleanup();
    throw std::runtime_error("cann't create socket,fail to start sentova!");
  }
  // Room for a burst while the window is busy elsewhere.
  int buffer = 1 << 20;
  setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(uint16_t(port));
  if (bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(socket_);
    WSACleanup();
    throw std::runtime_error("Cann't bind socket to specified IP address,fail to start sentova!");
  }
  if (ui::OpenTextSection()) LoadReportTexts();
}

AlarmReceiver::~AlarmReceiver() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  if (wsa_) WSACleanup();
}

void AlarmReceiver::EnableReadNotice() { WSAAsyncSelect(socket_, window_, WM_ALARM_SOCKET, FD_READ); }

void AlarmReceiver::DisableReadNotice() { WSAAsyncSelect(socket_, window_, 0, 0); }

void AlarmReceiver::LoadReportTexts() {
  // Texts come from the section each time they are used; loading only opens it.
  ui::OpenTextSection();
}

std::string AlarmReceiver::Text(const char* id) const { return *id ? ui::LoadText(id) : std::string(); }

void AlarmReceiver::ReceiveWaiting() {
  static uint8_t buffer[65536];
  for (int i = 0; i < kReadsPerNotice; ++i) {
    sockaddr_in from{};
    int fromLen = sizeof from;
    const int n = recvfrom(socket_, reinterpret_cast<char*>(buffer), int(sizeof buffer), 0,
                           reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEMSGSIZE) continue;
      return;
    }
    if (n <= 0 || size_t(n) > proto::kAlarmReportMax) continue;
    const uint32_t ip = ntohl(from.sin_addr.s_addr);
    char address[16];
    std::snprintf(address, sizeof address, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
    Handle(buffer, size_t(n), address);
  }
}

void AlarmReceiver::Handle(const uint8_t* data, size_t n, const std::string& address) {
  // Only a report takes a place in the table: anything else from anywhere
  // must not crowd the recorders out.
  proto::ALARM_REPORT r;
  if (!FmAlarmInfo || proto::DecodeAlarmReport(data, n, &r) != proto::AlarmDecode::kReport) return;
  if (!AddReportingRecorder(address)) return;
  switch (r.type) {
  case 0x1078: HandleChannelState(address, r.channel); break;
  case 0x1079: HandleExternalAlarm(address, r.inputs); break;
  case 0x107A:
    HandleRunLog(address, r.runlog);
    Append("RunTimeInfo@" + address + ".log", sentova::RunTimeLine(Now(), r.runlog));
    break;
  case 0x107B: HandleOnlineUser(address, r.user); break;
  case 0x107C: HandleDiskInfo(address, r.disk); break;
  default: break;
  }
}

bool AlarmReceiver::AddReportingRecorder(const std::string& address) {
  // Rows this receiver has not heard count as silent since ever.
  lastHeard_.resize(size_t(FmAlarmInfo->RecorderCount()), 0);
  previousMasks_.resize(lastHeard_.size(), 0);
  const int known = FmAlarmInfo->RecorderIndex(address);
  if (known >= 0) {
    lastHeard_[size_t(known)] = ++reports_;
    return true;
  }
  if (FmAlarmInfo->RecorderCount() >= kMaxRecorders && !lastHeard_.empty()) {
    // Its log files stay; should it report again, it comes back as new.
    const size_t silent = size_t(std::min_element(lastHeard_.begin(), lastHeard_.end()) - lastHeard_.begin());
    FmAlarmInfo->RemoveRecorder(int(silent));
    previousMasks_.erase(previousMasks_.begin() + long(silent));
    lastHeard_.erase(lastHeard_.begin() + long(silent));
  }
  if (FmAlarmInfo->RecorderCount() >= kMaxRecorders) return false;
  std::string caption = address;
  const std::string book = FmMain->ProgramFolder() + "Korvex.xml";
  if (GetFileAttributesA(book.c_str()) != INVALID_FILE_ATTRIBUTES) {
    TXMLDocument doc;
    if (doc.LoadFromFile(book) && doc.DocumentElement()) {
      for (const TXMLNode& host : doc.DocumentElement().Children()) {
        if (host.HasAttribute("IP") && host.HasAttribute("Name") && host.Attribute("IP") == address)
          caption = sentova::RecorderCaption(host.Attribute("Name"), address);
      }
    }
  }
  FmAlarmInfo->AddRecorder(caption, address);
  previousMasks_.push_back(0);
  lastHeard_.push_back(++reports_);
  return true;
}

void AlarmReceiver::HandleChannelState(const std::string& address, const proto::ALARM_CHANNEL& r) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  if (!panel) return;
  const std::string caption = ui::LoadText("ID_UDP_MSG3") + std::to_string(uint64_t(r.channel) + 1);
  const std::string event = r.event != 0 || r.state == 1 ? Text(proto::AlarmEventTextId(r.event))
                                                          : ui::LoadText("ID_UDP_STATE1");
  const std::vector<std::string> subs = {Text(proto::AlarmStateTextId(r.state)), event,
                                         Text(proto::AlarmSignalTextId(r.signal))};
  PutRow(panel->Channels, FindRow(panel->Channels, caption), caption, subs);
  FmMain->ShowNormalTrayIcon();
}

void AlarmReceiver::HandleExternalAlarm(const std::string& address, const proto::ALARM_INPUTS& r) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  const int index = FmAlarmInfo->RecorderIndex(address);
  if (!panel || index < 0 || size_t(index) >= previousMasks_.size()) return;
  const std::string received = Now();
  const std::string ini = FmMain->ProgramFolder() + "AlarmConfig.ini";
  const std::string section = "DVR IP=" + address;
  bool signal = false;
  for (const proto::AlarmInputChange& c : proto::ChangedAlarmInputs(r, previousMasks_[size_t(index)])) {
    // The key is the GB2312 bytes of "channel" and the input number, read
    // with the ANSI API like the file itself.
    const std::string key = "\xCD\xA8\xB5\xC0" + std::to_string(c.input);
    char value[256] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "UnConfig", value, sizeof value, ini.c_str());
    const proto::AlarmInputName name = proto::ParseAlarmInputName(value);
    if (name.ignored) continue;
    if (c.active) FmAlarmInfo->SetRecorderImage(index, 1);
    const std::string event = std::to_string(c.input) + " " + ui::LoadText(c.active ? "ID_UDP_MSG1" : "ID_UDP_MSG2");
    const char* suffix = c.active ? "\xB2\xFA\xC9\xFA\xB8\xE6\xBE\xAF" : "\xB8\xE6\xBE\xAF\xCF\xFB\xCA\xA7";
    std::string shown = event;
    std::string ticker = received + "  " + address + "  " + event;
    if (!name.name.empty()) {
      shown = name.name + suffix;
      ticker = received + "  " + address + "  " + shown;
    }
    TListItem* row = panel->ExternalAlarms->Items->Insert(0);
    row->SetCaption(received);
    row->SubItems->Add(shown);
    Append("ExternalAlarm@" + address + ".log", sentova::ExternalAlarmLine(received, event));
    FmAlarmInfo->PushExternalTicker(ticker);
    if (!name.silent) signal = true;
  }
  previousMasks_[size_t(index)] = r.mask;
  if (r.mask == 0) FmAlarmInfo->SetRecorderImage(index, 0);
  if (signal) FmMain->StartAlarmSignal();
}

void AlarmReceiver::HandleRunLog(const std::string& address, const proto::ALARM_RUNLOG& r) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  if (!panel) return;
  const std::string when = proto::RunLogTimeText(r);
  TListItem* row = panel->RunLog->Items->Insert(0);
  row->SetCaption(when);
  const std::string shown = ConvertRecorderText(r.text);
  FmAlarmInfo->PushRecorderTicker(address + "  " + when + "  " + shown);
  row->SubItems->Add(shown);
}

void AlarmReceiver::HandleOnlineUser(const std::string& address, const proto::ALARM_USER& r) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  if (!panel) return;
  char ip[16];
  std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", r.address[0], r.address[1], r.address[2], r.address[3]);
  const std::vector<std::string> subs = {ip, Text(proto::AlarmClientTextId(r.client)),
                                         Text(proto::AlarmPrivilegeTextId(r.privilege)),
                                         proto::SecondsSince2000Text(r.login_time)};
  const std::string caption = std::to_string(r.id);
  TListView* view = panel->Users;
  // A counter below the last one starts a new listing.
  if (int(r.counter) < lastUserCounter_) view->Items->Clear();
  PutRow(view, FindRow(view, caption), caption, subs);
  lastUserCounter_ = r.counter;
  FmMain->ShowNormalTrayIcon();
}

void AlarmReceiver::HandleDiskInfo(const std::string& address, const proto::ALARM_DISK& r) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  if (!panel) return;
  TListItem* row = panel->Disks->Items->Insert(0);
  row->SetCaption(Now());
  row->SubItems->Add(std::to_string(r.capacity_mb));
  row->SubItems->Add(std::to_string(r.used_percent));
  FmMain->ShowNormalTrayIcon();
}

void AlarmReceiver::Append(const std::string& file, const std::string& line) {
  FILE* f = std::fopen((logFolder_ + file).c_str(), "ab");
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}
