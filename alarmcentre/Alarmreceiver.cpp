#include "alarmcentre/Alarmreceiver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "alarmcentre/Alarm.h"
#include "alarmcentre/Alertinfo.h"
#include "alarmcentre/Bookcaptions.h"
#include "alarmcentre/core/recorder_caption.h"
#include "alarmcentre/core/settings.h"
#include "recorder/hostbook/bookdoc.h"
#include "suite/messages.h"
#include "ui/textsource.h"

namespace {

// The window's table holds 500 recorders; a further one takes the place of
// the one silent longest.
constexpr size_t kMaxRecorders = 500;
// How long one turn of the main thread shows reports before the window's
// input and painting come first again.
constexpr DWORD kShowSliceMs = 40;
// Datagrams read before the window is told of them.
constexpr size_t kReadBatch = 256;
// What was read goes to the log files after this many datagrams, or this long
// after the first of them was read, whichever comes first: a crash of the
// program loses at most that much, however far behind the window is.
constexpr size_t kLogEvery = 16;
constexpr DWORD kLogWithinMs = 10;
constexpr DWORD kReadGapMs = 20;
// How long the reading thread goes on logging what the socket holds once the
// program closes.
constexpr DWORD kClosingDrainMs = 2000;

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

// The lower ticker's word on reports the window skipped, with their count
// where the text has "%d".
std::string SkippedText(uint64_t n) {
  std::string text = ui::LoadText("ID_ALARMINFO_SKIPPED");
  const std::string count = std::to_string(n);
  const size_t at = text.find("%d");
  if (at == std::string::npos) return Now() + "  " + count + " " + text;
  return Now() + "  " + text.replace(at, 2, count);
}

// The text with its "%d" (or "%s") as given; the value after it when it has none.
std::string Filled(std::string text, const char* mark, const std::string& value) {
  const size_t at = text.find(mark);
  if (at == std::string::npos) return text + " " + value;
  return text.replace(at, 2, value);
}

// The system's own words for an error, without the line break it ends with.
std::string SystemErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string s = n && text ? std::string(text, n) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

// The first row with that caption, or none.
TListItem* FindRow(TListView* view, const std::string& caption) {
  for (int i = 0; i < view->Items->Count(); ++i)
    if (view->Items->Item(i)->Caption() == caption) return view->Items->Item(i);
  return nullptr;
}

// A new row on top of a view that lists reports newest first. The view keeps
// its newest kViewRows rows: the log files hold every report, and a recorder
// reporting without end would otherwise take memory until the program fails.
TListItem* InsertNewest(TListView* view) {
  TListItem* row = view->Items->Insert(0);
  while (view->Items->Count() > AlarmReceiver::kViewRows) view->Items->Delete(view->Items->Count() - 1);
  return row;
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

AlarmReceiver::LogFile::LogFile(const std::string& name, const std::string& path) : name_(name), path_(path) {}

AlarmReceiver::LogFile::~LogFile() {
  Flush();
  if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
}

void AlarmReceiver::LogFile::Append(const std::string& line) {
  pending_ += line;
  Keep();
}

bool AlarmReceiver::LogFile::Flush() {
  // Kept open between batches; a batch's lines go to the system at once, so
  // a crash of the program loses nothing written. Others may read, and even
  // delete, the file meanwhile.
  if (pending_.empty()) return true;
  if (h_ == INVALID_HANDLE_VALUE)
    h_ = CreateFileA(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h_ == INVALID_HANDLE_VALUE) {
    error_ = GetLastError();
    return false;
  }
  DWORD written = 0;
  const bool ok = WriteFile(h_, pending_.data(), DWORD(pending_.size()), &written, nullptr) != 0;
  error_ = ok ? ERROR_DISK_FULL : GetLastError();
  written = std::min<DWORD>(written, DWORD(pending_.size()));
  if (written > 0) {
    torn_ = pending_[written - 1] != '\n';
    pending_.erase(0, written);
  }
  if (pending_.empty()) return true;
  // Opened again for the next try: a file deleted meanwhile comes back.
  if (!ok) {
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }
  return false;
}

void AlarmReceiver::LogFile::Keep() {
  if (pending_.size() <= kKeptMax) return;
  // The oldest whole lines go, after the end of one begun in the file.
  size_t from = 0;
  if (torn_) {
    from = pending_.find('\n');
    if (from == std::string::npos) return;
    ++from;
  }
  size_t cut = from;
  while (pending_.size() - (cut - from) > kKeptMax) {
    const size_t end = pending_.find('\n', cut);
    if (end == std::string::npos) break;
    cut = end + 1;
    ++lost_;
  }
  pending_.erase(from, cut - from);
}

void AlarmReceiver::LogFile::GiveUp() {
  size_t at = 0;
  if (torn_) {
    // The end of a line begun in the file still goes there.
    at = pending_.find('\n');
    at = at == std::string::npos ? pending_.size() : at + 1;
  }
  lost_ += uint64_t(std::count(pending_.begin() + long(at), pending_.end(), '\n'));
  pending_.erase(at);
}

uint64_t AlarmReceiver::LogFile::TakeLost() {
  const uint64_t n = lost_;
  lost_ = 0;
  return n;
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
  // Read before the first report comes, and told to the window like reports.
  book_ = std::make_unique<BookCaptions>(FmMain->ProgramFolder() + "Korvex.xml", window_, WM_ALARM_SOCKET);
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
    // Datagrams that come one by one are read a few milliseconds' worth at a
    // time: each wake costs the same calls into the platform whether it
    // brings one datagram or many, and the socket holds far more meanwhile.
    if (WaitForSingleObject(wake_, kReadGapMs) == WAIT_OBJECT_0) continue;
    WSAEVENT events[2] = {readable_, wake_};
    // Lines of logs still to be opened do not wait for the next datagram.
    const DWORD wait = !unopened_.empty() ? 0 : failing_.empty() ? WSA_INFINITE : kRetryMs;
    WSAWaitForMultipleEvents(2, events, FALSE, wait, FALSE);
    WSANETWORKEVENTS seen;
    WSAEnumNetworkEvents(socket_, readable_, &seen);
  }
  // The program is closing: what reached the socket before is logged still,
  // shown or not.
  if (reading_) ReadWaiting(true);
}

void AlarmReceiver::ReadWaiting(bool closing) {
  static uint8_t buffer[65536];
  bool drained = false;
  // Closing, a sender that goes on must not keep the program from ending.
  const DWORD start = GetTickCount();
  auto go = [&] { return reading_ && (closing ? GetTickCount() - start < kClosingDrainMs : !quit_.load()); };
  while (go() && !drained) {
    CheckInputNames();
    size_t unlogged = 0;
    DWORD firstUnlogged = 0;
    for (size_t read = 0; read < kReadBatch && go();) {
      sockaddr_in from{};
      int fromLen = sizeof from;
      const int n = recvfrom(socket_, reinterpret_cast<char*>(buffer), int(sizeof buffer), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n == SOCKET_ERROR) {
        if (WSAGetLastError() == WSAEMSGSIZE) continue;
        drained = true;
        break;
      }
      ++read;
      if (unlogged++ == 0) firstUnlogged = GetTickCount();
      if (n > 0 && size_t(n) <= proto::kAlarmReportMax) {
        const uint32_t ip = ntohl(from.sin_addr.s_addr);
        char address[16];
        std::snprintf(address, sizeof address, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255,
                      ip & 255);
        Take(buffer, size_t(n), address);
      }
      if (unlogged >= kLogEvery || GetTickCount() - firstUnlogged >= kLogWithinMs) {
        FlushLogs();
        unlogged = 0;
      }
    }
    // Logged before shown: what the window has not yet shown when the
    // program ends is in the logs already, but for the lines of files still
    // to be opened while thousands of new senders come.
    FlushLogs(closing, drained ? kOpenIdleMs : kOpenWithinMs);
    if (closing) batch_.clear();
    else Publish();
  }
}

void AlarmReceiver::FlushLogs(bool all, DWORD openWithinMs) {
  // Open files first: they cost a write each.
  for (LogFile* log : written_) {
    if (!log->Open() && !failing_.count(log->Name())) {
      unopened_.push_back(log);
      continue;
    }
    log->queued = false;
    WriteLog(*log);
  }
  written_.clear();
  // Then the newest senders' files, a new recorder's among them, for a
  // bounded time.
  const DWORD start = GetTickCount();
  for (bool first = true; !unopened_.empty() && (all || first || GetTickCount() - start < openWithinMs);
       first = false) {
    LogFile* log = unopened_.back();
    unopened_.pop_back();
    log->queued = false;
    WriteLog(*log);
  }
  while (unopened_.size() > kUnopenedMax) {
    LogFile* log = unopened_.front();
    unopened_.pop_front();
    log->queued = false;
    log->GiveUp();
    lostLines_ += log->TakeLost();
  }
  // Logs the system refused before and that have had no new line since are
  // tried again now and then, traffic or none.
  if (!failing_.empty() && GetTickCount() - retriedAt_ >= kRetryMs) {
    retriedAt_ = GetTickCount();
    const std::vector<std::string> names(failing_.begin(), failing_.end());
    for (const std::string& name : names) {
      auto log = logs_.find(name);
      if (log == logs_.end()) failing_.erase(name);
      else WriteLog(*log->second);
    }
  }
  TellLogTrouble();
  // Addresses without a row keep their files open too, so that thousands
  // of them reporting by turns cost no opening each time; beyond
  // kRowlessOpen of them, the one opened longest ago closes.
  for (const std::string& address : rowless_) {
    if (!rowlessOpen_.insert(address).second) continue;
    rowlessOrder_.push_back(address);
    while (rowlessOrder_.size() > kRowlessOpen) {
      const std::string old = std::move(rowlessOrder_.front());
      rowlessOrder_.pop_front();
      rowlessOpen_.erase(old);
      if (recorders_.count(old)) continue;
      CloseLog("ExternalAlarm@" + old + ".log");
      CloseLog("RunTimeInfo@" + old + ".log");
    }
  }
  rowless_.clear();
}

void AlarmReceiver::WriteLog(LogFile& log) {
  if (log.Flush()) {
    failing_.erase(log.Name());
  } else if (failing_.insert(log.Name()).second) {
    std::lock_guard<std::mutex> lock(mutex_);
    trouble_.file = log.Name();
    trouble_.error = log.Error();
  }
  lostLines_ += log.TakeLost();
}

void AlarmReceiver::CloseLog(const std::string& name) {
  auto log = logs_.find(name);
  if (log != logs_.end() && !failing_.count(name) && !log->second->queued) logs_.erase(log);
}

void AlarmReceiver::TellLogTrouble() {
  // The window hears when the logs begin or end failing, and of lines given
  // up; not of each write that fails.
  const bool failing = !failing_.empty();
  if (failing == toldFailing_ && lostLines_ == 0) return;
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    trouble_.changed = true;
    trouble_.failing = failing;
    trouble_.lost += lostLines_;
    tell = !told_;
    told_ = true;
  }
  toldFailing_ = failing;
  lostLines_ = 0;
  if (tell) PostMessageA(window_, WM_ALARM_SOCKET, 0, 0);
}

void AlarmReceiver::Publish() {
  if (batch_.empty() && notShown_ == 0) return;
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Far behind, the window skips the oldest (they are in their logs), all
    // but a recorder's row coming or going and its picture.
    for (Report& r : batch_) {
      const sentova::Lane lane = r.added ? sentova::Lane::kNewRow
                                 : r.urgent ? sentova::Lane::kUrgent
                                            : sentova::Lane::kRoutine;
      waiting_.Push(std::move(r), lane, [](Report& w) {
        if (w.r.type != 0x1079) w.r.type = 0;
        w.inputs.clear();
        return w.added || !w.evicted.empty() || w.image >= 0;
      });
    }
    waiting_.Skip(notShown_);
    tell = !told_;
    told_ = true;
  }
  batch_.clear();
  notShown_ = 0;
  if (tell) PostMessageA(window_, WM_ALARM_SOCKET, 0, 0);
}

void AlarmReceiver::CheckInputNames() {
  // The names are read from the file as it is when the report comes: an
  // edit takes effect with the next batch.
  WIN32_FILE_ATTRIBUTE_DATA a{};
  const bool exists = GetFileAttributesExA(ini_.c_str(), GetFileExInfoStandard, &a) != 0;
  const uint64_t size = (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  if (exists != iniExists_ || !exists || CompareFileTime(&a.ftLastWriteTime, &iniWritten_) != 0 || size != iniSize_)
    iniNames_.clear();
  iniExists_ = exists;
  iniWritten_ = a.ftLastWriteTime;
  iniSize_ = size;
}

std::string AlarmReceiver::InputName(const std::string& section, const std::string& key) {
  if (!iniExists_) return "UnConfig";
  const std::string id = section + '\0' + key;
  auto known = iniNames_.find(id);
  if (known != iniNames_.end()) return known->second;
  char value[256] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "UnConfig", value, sizeof value, ini_.c_str());
  return iniNames_[id] = value;
}

void AlarmReceiver::Take(const uint8_t* data, size_t n, const std::string& address) {
  // Only a report takes a place in the table: anything else from anywhere
  // must not crowd the recorders out.
  Report report;
  if (proto::DecodeAlarmReport(data, n, &report.r) != proto::AlarmDecode::kReport) return;
  report.address = address;
  report.received = Now();
  report.seq = ++reports_;
  const uint64_t now = GetTickCount64();
  auto known = recorders_.find(address);

  // Logged whatever the window shows of it; an address without a row
  // compares its inputs with none active, as a new row does.
  if (report.r.type == 0x1079) {
    const std::string section = "DVR IP=" + address;
    std::string raised, cleared;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      raised = raisedText_;
      cleared = clearedText_;
    }
    const uint16_t previous = known == recorders_.end() ? 0 : known->second.mask;
    for (const proto::AlarmInputChange& c : proto::ChangedAlarmInputs(report.r.inputs, previous)) {
      // The key is the GB2312 bytes of "channel" and the input number, read
      // with the ANSI API like the file itself.
      const std::string key = "\xCD\xA8\xB5\xC0" + std::to_string(c.input);
      const std::string value = InputName(section, key);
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
  } else if (report.r.type == 0x107A) {
    Append("RunTimeInfo@" + address + ".log", sentova::RunTimeLine(report.received, report.r.runlog));
  } else if (report.r.type == 0x107B) {
    // A counter below the last one starts a new listing.
    report.newListing = int(report.r.user.counter) < lastUserCounter_;
    lastUserCounter_ = report.r.user.counter;
  }

  if (known == recorders_.end()) {
    const bool first = seen_.size() < kRememberedMax && seen_.insert(address).second;
    if (recorders_.size() >= kMaxRecorders) {
      // The place of the recorder to give its row up first: one with an
      // input active only when all have one, then the one silent longest.
      auto oldest = byAge_.begin();
      auto silent = recorders_.find(oldest->second);
      // A full table gives a row for a recorder's first report, for an input
      // alarm in place of a row with no input active, or in place of a row
      // silent for long: addresses beyond the table's rows that keep
      // reporting, alarms or not, would otherwise take the rows of others by
      // turns, a real alarm's row among them, each time costing the window a
      // row and a panel.
      const bool alarmForAQuietRow = !report.inputs.empty() && silent->second.mask == 0;
      if (!first && !alarmForAQuietRow && now - silent->second.heardAt < kIdleRowMs) {
        rowless_.push_back(address);
        ++notShown_;
        return;
      }
      // Its log files stay, open among those of the addresses without a row;
      // should it report again, it comes back as new.
      report.evicted = silent->first;
      rowless_.push_back(silent->first);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        tabled_.erase(silent->first);
      }
      byAge_.erase(oldest);
      recorders_.erase(silent);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tabled_.insert(address);
    }
    known = recorders_.emplace(address, Recorder{}).first;
    report.added = true;
  } else {
    byAge_.erase({known->second.mask != 0, known->second.lastHeard});
  }
  Recorder& recorder = known->second;
  recorder.lastHeard = report.seq;
  recorder.heardAt = now;

  if (report.r.type == 0x1079) {
    // The row's picture: the alarm while an input became active, normal
    // again once the whole mask is clear.
    int image = recorder.image;
    for (const InputEvent& e : report.inputs)
      if (e.active) image = 1;
    if (report.r.inputs.mask == 0) image = 0;
    if (image != recorder.image) report.image = image;
    recorder.image = image;
    recorder.mask = report.r.inputs.mask;
  }
  byAge_.emplace(std::make_pair(recorder.mask != 0, recorder.lastHeard), address);
  // The same inputs again: nothing to show.
  if (report.r.type == 0x1079 && !report.added && report.inputs.empty() && report.image < 0) return;
  report.urgent = report.added || !report.inputs.empty() || report.image >= 0;
  batch_.push_back(std::move(report));
}

void AlarmReceiver::Append(const std::string& file, const std::string& line) {
  std::unique_ptr<LogFile>& log = logs_[file];
  if (!log) log = std::make_unique<LogFile>(file, logFolder_ + file);
  if (!log->queued) {
    log->queued = true;
    written_.push_back(log.get());
  }
  log->Append(line);
}

void AlarmReceiver::ReceiveWaiting() {
  KillTimer(window_, kContinueTimer);
  if (!FmAlarmInfo) {
    SetTimer(window_, kContinueTimer, 100, nullptr);
    return;
  }
  bookChecked_ = false;
  // A broken book read from its copy is told in the ticker, as the log
  // files' trouble is: a box would stop the reports from being shown.
  base::DocumentRescue rescue;
  if (book_->TakeRescue(&rescue))
    FmAlarmInfo->PushRecorderTicker(Now() + "  " + hostbook::RescueText(rescue, " "));
  if (!uncaptioned_.empty()) CaptionWaitingRows();
  const DWORD start = GetTickCount();
  // Reports that come one by one are shown in batches: what a batch costs
  // once (drawing, tickers, the tray) is then paid a few times a second, not
  // once a report.
  if (shownAt_ && start - shownAt_ < kShowGapMs) {
    SetTimer(window_, kContinueTimer, kShowGapMs - (start - shownAt_), nullptr);
    return;
  }
  bool more = true;
  uint64_t passed = 0;
  while (more && GetTickCount() - start < kShowSliceMs) {
    // One at a time, the oldest first: the reading thread may meanwhile skip
    // what waits, never what the window has taken.
    Report report;
    bool gone = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!waiting_.Take(&report)) {
        more = false;
        break;
      }
      more = !waiting_.Empty();
      gone = report.added && !tabled_.count(report.address);
    }
    if (gone) {
      // A row the reading thread has given to another meanwhile: it is
      // not built only to be taken away again.
      HoldRedraw(FmAlarmInfo->LstvIP);
      RemoveEvicted(report);
      ++passed;
      continue;
    }
    Show(report);
  }
  ReleaseRedraw();
  uint64_t skipped = passed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    skipped += waiting_.TakeSkipped();
    // Caught up, the reading thread tells the window again when more comes.
    if (waiting_.Empty()) told_ = false;
    else more = true;
  }
  // The caption keeps the count of all reports not shown; the lower ticker
  // says how many at once, then at most every kSkippedToldMs, so that a
  // flood does not fill it with that alone.
  DWORD tellIn = 0;
  if (skipped) {
    notShownTotal_ += skipped;
    untold_ += skipped;
    FmAlarmInfo->SetNotShown(notShownTotal_);
  }
  if (untold_) {
    const DWORD since = GetTickCount() - skippedToldAt_;
    if (!skippedTold_ || since >= kSkippedToldMs) {
      FmAlarmInfo->PushRecorderTicker(SkippedText(untold_));
      untold_ = 0;
      skippedToldAt_ = GetTickCount();
      skippedTold_ = true;
    } else {
      tellIn = kSkippedToldMs - since;
    }
  }
  ShowLogTrouble();
  // What a slice asked of the selection, the tickers and the tray is done
  // once, as its last report left it.
  FmAlarmInfo->SettleSelection();
  FmAlarmInfo->ShowPushedTickers();
  if (signal_) FmMain->StartAlarmSignal();
  if (normalIcon_) FmMain->ShowNormalTrayIcon();
  signal_ = normalIcon_ = false;
  // Behind, the next slice follows at once; caught up, the next batch waits
  // for the gap.
  shownAt_ = more ? 0 : std::max<DWORD>(GetTickCount(), 1);
  if (more) SetTimer(window_, kContinueTimer, 1, nullptr);
  else if (tellIn) SetTimer(window_, kContinueTimer, tellIn, nullptr);
}

void AlarmReceiver::ShowLogTrouble() {
  LogTrouble t;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!trouble_.changed) return;
    t = trouble_;
    trouble_.changed = false;
    if (!t.failing) trouble_.lost = 0;
  }
  // Lines given up are counted while the logs fail and told, all at once,
  // when they are written again.
  if (t.failing && !logFailingShown_)
    FmAlarmInfo->PushRecorderTicker(
        Now() + "  " +
        Filled(Filled(ui::LoadText("ID_ALARMINFO_LOGFAILED"), "%s", t.file), "%s", SystemErrorText(t.error)));
  if (!t.failing && t.lost)
    FmAlarmInfo->PushRecorderTicker(Now() + "  " +
                                    Filled(ui::LoadText("ID_ALARMINFO_LOGLOST"), "%d", std::to_string(t.lost)));
  if (!t.failing && logFailingShown_)
    FmAlarmInfo->PushRecorderTicker(Now() + "  " + ui::LoadText("ID_ALARMINFO_LOGWRITTEN"));
  logFailingShown_ = t.failing;
}

void AlarmReceiver::HoldRedraw(TListView* view) {
  if (!view->HandleAllocated() || std::find(held_.begin(), held_.end(), view) != held_.end()) return;
  view->Items->BeginUpdate();
  held_.push_back(view);
}

void AlarmReceiver::ReleaseRedraw(RecorderLogPanel* panel) {
  for (auto it = held_.begin(); it != held_.end();) {
    if (!panel || (*it)->Parent() == panel->Panel) {
      (*it)->Items->EndUpdate();
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
}

void AlarmReceiver::AskNormalIcon() {
  if (showing_ > alarmSeq_) normalIcon_ = true;
}

void AlarmReceiver::Show(const Report& report) {
  showing_ = report.seq;
  if (report.added) AddReportingRecorder(report);
  switch (report.r.type) {
  case 0x1078: HandleChannelState(report.address, report.r.channel); break;
  case 0x1079: HandleExternalAlarm(report); break;
  case 0x107A: HandleRunLog(report.address, report.r.runlog); break;
  case 0x107B: HandleOnlineUser(report); break;
  case 0x107C: HandleDiskInfo(report); break;
  default: break;
  }
}

void AlarmReceiver::RemoveEvicted(const Report& report) {
  if (report.evicted.empty()) return;
  // The recorder taken away takes its views with it.
  if (RecorderLogPanel* gone = FmAlarmInfo->FindRecorderPanel(report.evicted)) ReleaseRedraw(gone);
  FmAlarmInfo->RemoveRecorder(FmAlarmInfo->RecorderIndex(report.evicted));
}

void AlarmReceiver::AddReportingRecorder(const Report& report) {
  // The recorder list is drawn once for the slice's new rows, not once per
  // row; a slice that only changes rows' pictures leaves it as it is.
  HoldRedraw(FmAlarmInfo->LstvIP);
  RemoveEvicted(report);
  const std::string& address = report.address;
  // One row per address, whatever the order the window took reports in.
  if (FmAlarmInfo->RecorderIndex(address) >= 0) return;
  // The book is looked at once a slice: a new row costs no reading of it.
  if (!bookChecked_) {
    book_->Check();
    bookChecked_ = true;
  }
  std::string caption;
  if (!book_->Caption(address, &caption)) uncaptioned_.push_back(address);
  FmAlarmInfo->AddRecorder(caption, address);
}

void AlarmReceiver::CaptionWaitingRows() {
  book_->Check();
  std::vector<std::string> still;
  for (const std::string& address : uncaptioned_) {
    const int row = FmAlarmInfo->RecorderIndex(address);
    if (row < 0) continue;
    std::string caption;
    if (!book_->Caption(address, &caption)) still.push_back(address);
    FmAlarmInfo->SetRecorderCaption(row, caption);
  }
  uncaptioned_ = std::move(still);
}

void AlarmReceiver::HandleChannelState(const std::string& address, const proto::ALARM_CHANNEL& r) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  if (!panel) return;
  const std::string caption = ui::LoadText("ID_UDP_MSG3") + std::to_string(uint64_t(r.channel) + 1);
  const std::string event = r.event != 0 || r.state == 1 ? Text(proto::AlarmEventTextId(r.event))
                                                          : ui::LoadText("ID_UDP_STATE1");
  const std::vector<std::string> subs = {Text(proto::AlarmStateTextId(r.state)), event,
                                         Text(proto::AlarmSignalTextId(r.signal))};
  HoldRedraw(panel->Channels);
  PutRow(panel->Channels, FindRow(panel->Channels, caption), caption, subs);
  AskNormalIcon();
}

void AlarmReceiver::HandleExternalAlarm(const Report& report) {
  const std::string& address = report.address;
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  const int index = FmAlarmInfo->RecorderIndex(address);
  if (!panel || index < 0) return;
  if (!report.inputs.empty()) HoldRedraw(panel->ExternalAlarms);
  for (const InputEvent& e : report.inputs) {
    const char* suffix = e.active ? "\xB2\xFA\xC9\xFA\xB8\xE6\xBE\xAF" : "\xB8\xE6\xBE\xAF\xCF\xFB\xCA\xA7";
    std::string shown = e.event;
    std::string ticker = report.received + "  " + address + "  " + e.event;
    if (!e.name.empty()) {
      shown = e.name + suffix;
      ticker = report.received + "  " + address + "  " + shown;
    }
    TListItem* row = InsertNewest(panel->ExternalAlarms);
    row->SetCaption(report.received);
    row->SubItems->Add(shown);
    FmAlarmInfo->PushExternalTicker(ticker);
    if (!e.silent) {
      signal_ = true;
      normalIcon_ = false;
      alarmSeq_ = std::max(alarmSeq_, report.seq);
    }
  }
  // The alarm picture while an input became active, the normal one once
  // the whole mask is clear: as the reading thread worked it out.
  if (report.image >= 0) FmAlarmInfo->SetRecorderImage(index, report.image);
}

void AlarmReceiver::HandleRunLog(const std::string& address, const proto::ALARM_RUNLOG& r) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  if (!panel) return;
  const std::string when = proto::RunLogTimeText(r);
  HoldRedraw(panel->RunLog);
  TListItem* row = InsertNewest(panel->RunLog);
  row->SetCaption(when);
  const std::string shown = ConvertRecorderText(r.text);
  FmAlarmInfo->PushRecorderTicker(address + "  " + when + "  " + shown);
  row->SubItems->Add(shown);
}

void AlarmReceiver::HandleOnlineUser(const Report& report) {
  const std::string& address = report.address;
  const proto::ALARM_USER& r = report.r.user;
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(address);
  if (!panel) return;
  char ip[16];
  std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", r.address[0], r.address[1], r.address[2], r.address[3]);
  const std::vector<std::string> subs = {ip, Text(proto::AlarmClientTextId(r.client)),
                                         Text(proto::AlarmPrivilegeTextId(r.privilege)),
                                         proto::SecondsSince2000Text(r.login_time)};
  const std::string caption = std::to_string(r.id);
  TListView* view = panel->Users;
  HoldRedraw(view);
  if (report.newListing) view->Items->Clear();
  PutRow(view, FindRow(view, caption), caption, subs);
  AskNormalIcon();
}

void AlarmReceiver::HandleDiskInfo(const Report& report) {
  RecorderLogPanel* panel = FmAlarmInfo->FindRecorderPanel(report.address);
  if (!panel) return;
  HoldRedraw(panel->Disks);
  TListItem* row = InsertNewest(panel->Disks);
  row->SetCaption(report.received);
  row->SubItems->Add(std::to_string(report.r.disk.capacity_mb));
  row->SubItems->Add(std::to_string(report.r.disk.used_percent));
  AskNormalIcon();
}
