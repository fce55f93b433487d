#include "alarmcentre/Alarmreceiver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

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
constexpr size_t kMaxRecorders = 500;
// How long one turn of the main thread shows reports before the window's
// input and painting come first again.
constexpr DWORD kShowSliceMs = 40;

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

AlarmReceiver::LogFile::LogFile(const std::string& path) : path_(path) {}

AlarmReceiver::LogFile::~LogFile() {
  if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
}

void AlarmReceiver::LogFile::Append(const std::string& line) {
  // Kept open between reports; each line goes to the system at once, so a
  // crash of the program loses nothing written. Others may read, and even
  // delete, the file meanwhile.
  if (h_ == INVALID_HANDLE_VALUE)
    h_ = CreateFileA(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h_ == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!WriteFile(h_, line.data(), DWORD(line.size()), &written, nullptr)) {
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }
}

AlarmReceiver::AlarmReceiver(int port, HWND window, const std::string& logFolder)
    : window_(window), logFolder_(logFolder), ini_(FmMain->ProgramFolder() + "AlarmConfig.ini") {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
    throw std::runtime_error("Cann't initialize socket,fail to start sentova!");
  wsa_ = true;
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) {
    WSACleanup();
    throw std::runtime_error("cann't create socket,fail to start sentova!");
  }
  // Room for a burst while the reading thread waits for the disk.
  int buffer = 8 << 20;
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
  readable_ = WSACreateEvent();
  wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WSAEventSelect(socket_, readable_, FD_READ);
  LoadReportTexts();
  thread_ = std::thread([this] { Run(); });
}

AlarmReceiver::~AlarmReceiver() {
  quit_ = true;
  if (wake_) SetEvent(wake_);
  if (thread_.joinable()) thread_.join();
  KillTimer(window_, kContinueTimer);
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  if (readable_ != WSA_INVALID_EVENT) WSACloseEvent(readable_);
  if (wake_) CloseHandle(wake_);
  if (wsa_) WSACleanup();
}

void AlarmReceiver::EnableReadNotice() {
  reading_ = true;
  SetEvent(wake_);
}

void AlarmReceiver::DisableReadNotice() {
  reading_ = false;
  SetEvent(wake_);
}

void AlarmReceiver::LoadReportTexts() {
  if (!ui::OpenTextSection()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  raisedText_ = ui::LoadText("ID_UDP_MSG1");
  clearedText_ = ui::LoadText("ID_UDP_MSG2");
}

std::string AlarmReceiver::Text(const char* id) const { return *id ? ui::LoadText(id) : std::string(); }

void AlarmReceiver::Run() {
  while (!quit_) {
    if (!reading_) {
      WaitForSingleObject(wake_, INFINITE);
      continue;
    }
    ReadWaiting();
    WSAEVENT events[2] = {readable_, wake_};
    WSAWaitForMultipleEvents(2, events, FALSE, WSA_INFINITE, FALSE);
    WSANETWORKEVENTS seen;
    WSAEnumNetworkEvents(socket_, readable_, &seen);
  }
}

void AlarmReceiver::ReadWaiting() {
  static uint8_t buffer[65536];
  while (reading_ && !quit_) {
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
    Take(buffer, size_t(n), address);
  }
}

void AlarmReceiver::Take(const uint8_t* data, size_t n, const std::string& address) {
  // Only a report takes a place in the table: anything else from anywhere
  // must not crowd the recorders out.
  Report report;
  if (proto::DecodeAlarmReport(data, n, &report.r) != proto::AlarmDecode::kReport) return;
  report.address = address;
  report.received = Now();
  auto known = std::find_if(recorders_.begin(), recorders_.end(),
                            [&](const Recorder& r) { return r.address == address; });
  if (known == recorders_.end()) {
    if (recorders_.size() >= kMaxRecorders) {
      // Its log files stay; should it report again, it comes back as new.
      auto silent = std::min_element(recorders_.begin(), recorders_.end(),
                                     [](const Recorder& a, const Recorder& b) { return a.lastHeard < b.lastHeard; });
      report.evicted = silent->address;
      logs_.erase("ExternalAlarm@" + silent->address + ".log");
      logs_.erase("RunTimeInfo@" + silent->address + ".log");
      recorders_.erase(silent);
    }
    recorders_.push_back({address, 0, 0});
    known = recorders_.end() - 1;
    report.added = true;
  }
  known->lastHeard = ++reports_;

  if (report.r.type == 0x1079) {
    const std::string section = "DVR IP=" + address;
    std::string raised, cleared;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      raised = raisedText_;
      cleared = clearedText_;
    }
    for (const proto::AlarmInputChange& c : proto::ChangedAlarmInputs(report.r.inputs, known->mask)) {
      // The key is the GB2312 bytes of "channel" and the input number, read
      // with the ANSI API like the file itself.
      const std::string key = "\xCD\xA8\xB5\xC0" + std::to_string(c.input);
      char value[256] = {};
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "UnConfig", value, sizeof value, ini_.c_str());
      const proto::AlarmInputName name = proto::ParseAlarmInputName(value);
      if (name.ignored) continue;
      InputEvent e;
      e.input = c.input;
      e.active = c.active;
      e.silent = name.silent;
      e.name = name.name;
      e.event = std::to_string(c.input) + " " + (c.active ? raised : cleared);
      Append("ExternalAlarm@" + address + ".log", sentova::ExternalAlarmLine(report.received, e.event));
      report.inputs.push_back(std::move(e));
    }
    known->mask = report.r.inputs.mask;
  } else if (report.r.type == 0x107A) {
    Append("RunTimeInfo@" + address + ".log", sentova::RunTimeLine(report.received, report.r.runlog));
  }

  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    first = waiting_.empty();
    waiting_.push_back(std::move(report));
  }
  if (first) PostMessageA(window_, WM_ALARM_SOCKET, 0, 0);
}

void AlarmReceiver::Append(const std::string& file, const std::string& line) {
  std::unique_ptr<LogFile>& log = logs_[file];
  if (!log) log = std::make_unique<LogFile>(logFolder_ + file);
  log->Append(line);
}

void AlarmReceiver::ReceiveWaiting() {
  KillTimer(window_, kContinueTimer);
  if (!FmAlarmInfo) {
    SetTimer(window_, kContinueTimer, 100, nullptr);
    return;
  }
  const DWORD start = GetTickCount();
  // The recorder list is drawn once for the slice's rows, not once per row.
  FmAlarmInfo->LstvIP->Items->BeginUpdate();
  bool more = true;
  while (more && GetTickCount() - start < kShowSliceMs) {
    Report report;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (waiting_.empty()) {
        more = false;
        break;
      }
      report = std::move(waiting_.front());
      waiting_.pop_front();
      more = !waiting_.empty();
    }
    Show(report);
  }
  FmAlarmInfo->LstvIP->Items->EndUpdate();
  // What a slice asked of the selection, the tickers and the tray is done
  // once, as its last report left it.
  FmAlarmInfo->SettleSelection();
  FmAlarmInfo->ShowPushedTickers();
  if (signal_) FmMain->StartAlarmSignal();
  if (normalIcon_) FmMain->ShowNormalTrayIcon();
  signal_ = normalIcon_ = false;
  if (more) SetTimer(window_, kContinueTimer, 1, nullptr);
}

void AlarmReceiver::Show(const Report& report) {
  if (report.added) AddReportingRecorder(report);
  switch (report.r.type) {
  case 0x1078: HandleChannelState(report.address, report.r.channel); break;
  case 0x1079: HandleExternalAlarm(report); break;
  case 0x107A: HandleRunLog(report.address, report.r.runlog); break;
  case 0x107B: HandleOnlineUser(report.address, report.r.user); break;
  case 0x107C: HandleDiskInfo(report); break;
  default: break;
  }
}

void AlarmReceiver::AddReportingRecorder(const Report& report) {
  if (!report.evicted.empty()) FmAlarmInfo->RemoveRecorder(FmAlarmInfo->RecorderIndex(report.evicted));
  const std::string& address = report.address;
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
  normalIcon_ = true;
}

void AlarmReceiver::HandleExternalAlarm(const Report& report) {
  const std::string& address = report.address;
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  const int index = FmAlarmInfo->RecorderIndex(address);
  if (!panel || index < 0) return;
  for (const InputEvent& e : report.inputs) {
    if (e.active) FmAlarmInfo->SetRecorderImage(index, 1);
    const char* suffix = e.active ? "\xB2\xFA\xC9\xFA\xB8\xE6\xBE\xAF" : "\xB8\xE6\xBE\xAF\xCF\xFB\xCA\xA7";
    std::string shown = e.event;
    std::string ticker = report.received + "  " + address + "  " + e.event;
    if (!e.name.empty()) {
      shown = e.name + suffix;
      ticker = report.received + "  " + address + "  " + shown;
    }
    TListItem* row = panel->ExternalAlarms->Items->Insert(0);
    row->SetCaption(report.received);
    row->SubItems->Add(shown);
    FmAlarmInfo->PushExternalTicker(ticker);
    if (!e.silent) {
      signal_ = true;
      normalIcon_ = false;
    }
  }
  if (report.r.inputs.mask == 0) FmAlarmInfo->SetRecorderImage(index, 0);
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
  normalIcon_ = true;
}

void AlarmReceiver::HandleDiskInfo(const Report& report) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(report.address);
  if (!panel) return;
  TListItem* row = panel->Disks->Items->Insert(0);
  row->SetCaption(report.received);
  row->SubItems->Add(std::to_string(report.r.disk.capacity_mb));
  row->SubItems->Add(std::to_string(report.r.disk.used_percent));
  normalIcon_ = true;
}
