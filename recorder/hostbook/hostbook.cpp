#include "recorder/hostbook/hostbook.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <thread>

#include "recorder/hostbook/hostrules.h"
#include "base/strconv.h"
#include "base/textsource.h"

namespace {

const char kBookFile[] = "Korvex.xml";

// "Host "dvr1"" or "channel 3 of Host "dvr1"", for the error texts.
std::string Describe(const TBookNode& node) {
  std::string d = node.NodeName();
  if (node.HasAttribute("Name")) return d + " \"" + node.Attribute("Name") + "\"";
  TBookNode parent = node.ParentNode();
  std::vector<TBookNode> siblings = parent ? parent.Children() : std::vector<TBookNode>();
  auto it = std::find(siblings.begin(), siblings.end(), node);
  if (it != siblings.end()) d += " " + std::to_string(it - siblings.begin());
  if (parent && parent.ParentNode()) d += " of " + Describe(parent);
  return d;
}

bool AttributeIs(const TBookNode& node, const char* attr, const std::wstring& value) {
  return node.HasAttribute(attr) && node.AttributeW(attr) == value;
}

// A counter that was never written, or was spoiled, starts again from 0.
int MonitorStateOf(const TBookNode& channel) {
  int v = 0;
  return base::TryStrToInt(channel.Attribute("MonitorState"), v) ? v : 0;
}

}  // namespace

// Writes the books it is given, newest first: a book that waits is replaced
// by a newer one, and a write never puts an older book over a newer one. A
// book comes as a snapshot, joined into the file's text here, off the
// caller's thread, or as the text itself.
class THostBook::Saver {
 public:
  explicit Saver(std::function<void()> failed) : failed_(std::move(failed)), thread_([this] { Run(); }) {}
  ~Saver() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // An empty snapshot with the room of one already written, to take the next in.
  bookxml::Snapshot Spare() {
    std::lock_guard<std::mutex> lock(m_);
    return std::move(spare_);
  }
  void Post(std::string path, bookxml::Snapshot snap, std::string encoding) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (waiting_) spare_ = std::move(pending_.snap);
      pending_ = {++issued_, std::move(path), std::string(), std::move(encoding), std::move(snap), true};
      waiting_ = true;
    }
    wake_.notify_all();
  }
  // Writes on the caller's thread; a book still waiting is older and is dropped.
  bool WriteNow(std::string path, std::string text, std::string encoding, std::string& error) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(m_);
      job = {++issued_, std::move(path), std::move(text), std::move(encoding), bookxml::Snapshot(), false};
      waiting_ = false;
    }
    bool ok = Write(job, error);
    wake_.notify_all();
    return ok;
  }
  bool Flush(std::string& error) {
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return !waiting_ && !writing_; });
    if (!lastError_.empty()) error = lastError_;
    return lastError_.empty();
  }

 private:
  struct Job {
    uint64_t seq = 0;
    std::string path, text, encoding;
    bookxml::Snapshot snap;
    bool snapped = false;   // the book is in snap, not yet in text
  };
  bool Write(Job& job, std::string& error) {
    std::lock_guard<std::mutex> file(fileMutex_);
    if (job.seq < written_) return true;
    if (job.snapped) job.text = bookxml::WriteText(job.snap);
    bool ok = TBookDocument::WriteText(job.path, job.text, job.encoding, error);
    written_ = job.seq;
    bool tell = false;
    {
      std::lock_guard<std::mutex> lock(m_);
      lastError_ = ok ? std::string() : error;
      if (job.snapped) spare_ = std::move(job.snap);
      // The first of a run of failed writes is told; the next write that goes
      // well ends the run. A write on the caller's thread tells its caller.
      if (ok) {
        failure_.clear();
      } else if (failure_.empty()) {
        failure_ = "The host book " + job.path + " cannot be written: " + error;
        tell = job.snapped;
      }
    }
    if (tell) failed_();
    return ok;
  }

 public:
  std::string Failure() {
    std::lock_guard<std::mutex> lock(m_);
    return failure_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [this] { return waiting_ || stop_; });
      if (!waiting_) break;
      Job job = std::move(pending_);
      waiting_ = false;
      writing_ = true;
      lock.unlock();
      std::string error;
      Write(job, error);
      lock.lock();
      writing_ = false;
      done_.notify_all();
    }
    done_.notify_all();
  }

  std::mutex m_;
  std::condition_variable wake_, done_;
  Job pending_;
  bookxml::Snapshot spare_;
  bool waiting_ = false, writing_ = false, stop_ = false;
  uint64_t issued_ = 0;
  std::string lastError_;
  std::string failure_;    // the first failed write since the last that went well
  std::function<void()> failed_;
  std::mutex fileMutex_;   // one write at a time; taken before m_
  uint64_t written_ = 0;
  std::thread thread_;     // last: it starts once the rest is ready
};

THostBook::THostBook(TBookDocument& doc)
    : doc_(doc), saver_(std::make_unique<Saver>([this] {
        if (Hooks.SaveFailed) Hooks.SaveFailed();
      })) {}

std::string THostBook::SaveFailure() const { return saver_->Failure(); }

THostBook::~THostBook() { Flush(); }

std::string AllChannelsCaption() { return base::LoadTextOr("ID_MONITORCONNECT_LC3", "All channels"); }

std::string NewChannelName(int i) {
  return base::LoadTextOr("IDS_HOSTSET_CHANNEL", "Channel ") + std::to_string(i + 1);
}

std::string THostBook::DefaultFileName() { return base::ProgramFolder() + kBookFile; }

bool THostBook::Fail(const std::string& what) {
  error_ = what;
  return false;
}

bool THostBook::Load(const std::string& fileName) {
  error_.clear();
  doc_.SetActive(false);
  doc_.FileName = fileName;
  try {
    doc_.SetActive(true);
  } catch (const EXMLError& e) {
    return Fail("The host book " + fileName + " cannot be read: " + e.what());
  }
  if (!Root()) {
    doc_.SetActive(false);
    return Fail("The host book " + fileName + " has no root element");
  }
  return true;
}

bool THostBook::ReadSettings(THostBookSettings& out) {
  error_.clear();
  TBookNode root = Root();
  if (!root) return Fail("No host book is open");
  int ticks = 0;
  if (!ReadInt(root, "DisconnectTime", ticks)) return false;
  switch (ticks) {
    case 1: ticks = 60; break;
    case 2: ticks = 120; break;
    case 3: ticks = 240; break;
    default: break;
  }
  out.DisconnectTicks = ticks;
  out.AutoReconnectOn = root.HasAttribute("AutoReconnect") ? root.AttributeIntDef("AutoReconnect", 1) : 1;
  out.VideoFormatValue = root.HasAttribute("VideoFormat") ? root.AttributeIntDef("VideoFormat", 0) : 0;
  return true;
}

bool THostBook::Save() {
  std::string text, why;
  if (!doc_.MayWrite()) return Fail(doc_.LastError());
  if (doc_.SaveToText(text) && saver_->WriteNow(doc_.FileName, std::move(text), doc_.WritingEncoding(), why)) return true;
  if (why.empty()) why = doc_.LastError();
  return Fail("The host book " + doc_.FileName + " cannot be written: " + why);
}

bool THostBook::SaveLater() {
  if (!doc_.MayWrite()) return Fail(doc_.LastError());
  bookxml::Snapshot snap = saver_->Spare();
  if (!doc_.SaveToSnapshot(snap))
    return Fail("The host book " + doc_.FileName + " cannot be written: " + doc_.LastError());
  saver_->Post(doc_.FileName, std::move(snap), doc_.WritingEncoding());
  return true;
}

bool THostBook::Flush() {
  std::string why;
  if (saver_->Flush(why)) return true;
  return Fail("The host book " + doc_.FileName + " cannot be written: " + why);
}

bool THostBook::ReadInt(const TBookNode& node, const char* attr, int& out) {
  if (!node.HasAttribute(attr)) return Fail(Describe(node) + " has no attribute \"" + attr + "\"");
  std::string text = node.Attribute(attr);
  if (!base::TryStrToInt(text, out))
    return Fail("Attribute \"" + std::string(attr) + "\" of " + Describe(node) + " is not a number: \"" + text + "\"");
  return true;
}

bool THostBook::ReadChannelCount(const TBookNode& host, int& num) {
  if (!ReadInt(host, "num", num)) return false;
  if (num < 0) return Fail("Attribute \"num\" of " + Describe(host) + " is not a channel count: " + std::to_string(num));
  return true;
}

bool THostBook::ReadText(const TBookNode& node, const char* attr, std::string& out) {
  if (!node.HasAttribute(attr)) return Fail(Describe(node) + " has no attribute \"" + attr + "\"");
  out = node.Attribute(attr);
  return true;
}

// One pass over the root's children comparing the file's own text: no
// conversion per host, so a book of tens of thousands of hosts is searched in
// well under a millisecond on each connect and disconnect.
static TBookNode FirstHostWith(const TBookNode& root, const char* attr, const std::string& value, int* index) {
  if (!root) return TBookNode();
  const std::string key = base::Narrow(base::Widen(value), CP_UTF8);
  const bookxml::Document& doc = *root.Doc();
  int i = 0;
  std::string_view v;
  for (bookxml::Id c = doc.FirstChild(root.Index()); c != bookxml::kNone; c = doc.Next(c)) {
    if (doc.KindOf(c) != bookxml::kElement) continue;
    if (doc.Attr(c, attr, v) && v == key) {
      if (index) *index = i;
      return root.At(c);
    }
    ++i;
  }
  return TBookNode();
}

TBookNode THostBook::HostByName(const std::string& name, int* index) { return FirstHostWith(Root(), "Name", name, index); }

TBookNode THostBook::HostByIP(const std::string& ip, int* index) { return FirstHostWith(Root(), "IP", ip, index); }

// Searches the first num channels; a "num" beyond the elements the host has
// searches the elements there are. Not found gives num.
bool THostBook::ChannelIndexByName(const TBookNode& host, const std::string& channelName, int& index, bool* found) {
  if (found) *found = false;
  int num = 0;
  if (!ReadChannelCount(host, num)) return false;
  std::wstring key = base::Widen(channelName);
  std::vector<TBookNode> channels = host.Children();
  int n = std::min(num, static_cast<int>(channels.size()));
  index = num;
  for (int i = 0; i < n; ++i) {
    if (AttributeIs(channels[static_cast<size_t>(i)], "Name", key)) {
      index = i;
      if (found) *found = true;
      break;
    }
  }
  return true;
}

std::string THostBook::GetChannelSettings(const std::string& hostName, int channel, int* alarmRecordTime,
                                          int* alarmRecord, int* port, std::string* password) {
  error_.clear();
  TBookNode host = HostByName(hostName, nullptr);
  if (!host) return "";
  int hostPort = 0;
  std::string hostPassword;
  if (!ReadInt(host, "Port", hostPort) || !ReadText(host, "Password", hostPassword)) return "";
  if (port) *port = hostPort;
  if (password) *password = hostPassword;

  if (channel == kAllChannels) {
    if (alarmRecordTime) *alarmRecordTime = 0;
    if (alarmRecord) *alarmRecord = 0;
    return AllChannelsCaption();
  }
  if (channel < 0 || channel > 15) return "0";
  TBookNode ch = host.Child(channel);
  if (!ch) return "0";
  int time = 0, mask = 0;
  std::string name;
  if (!ReadInt(ch, "AlarmRecordTime", time) || !ReadInt(ch, "AlarmRecord", mask) || !ReadText(ch, "Name", name))
    return "0";
  if (alarmRecordTime) *alarmRecordTime = time;
  if (alarmRecord) *alarmRecord = mask;
  return name;
}

std::string THostBook::GetHostNameByIP(const std::string& ip) {
  error_.clear();
  TBookNode host = HostByIP(ip, nullptr);
  std::string name;
  if (!host || !ReadText(host, "Name", name)) return "";
  return name;
}

bool THostBook::FindHostChannel(const std::string& ip, const std::string& channelName, int* port,
                                int* channelIndex, std::string* password) {
  error_.clear();
  TBookNode host = HostByIP(ip, nullptr);
  if (!host) return false;
  int hostPort = 0, index = 0;
  std::string hostPassword;
  if (!ReadInt(host, "Port", hostPort) || !ReadText(host, "Password", hostPassword) ||
      !ChannelIndexByName(host, channelName, index))
    return false;
  if (port) *port = hostPort;
  if (password) *password = hostPassword;
  if (channelIndex) *channelIndex = index;
  return true;
}

bool THostBook::GetHostChannelIndex(const std::string& hostName, const std::string& channelName, int* hostIndex,
                                    int* channelIndex) {
  error_.clear();
  int hi = 0, ci = 0;
  TBookNode host = HostByName(hostName, &hi);
  if (!host || !ChannelIndexByName(host, channelName, ci)) return false;
  if (hostIndex) *hostIndex = hi;
  if (channelIndex) *channelIndex = ci;
  return true;
}

bool THostBook::AddMonitorState(const std::string& hostName, const std::string& channelName,
                                const std::string& hostIP, int channel, int delta) {
  error_.clear();
  if (channel == kAllChannels || channelName == AllChannelsCaption()) return false;
  int hostIndex = 0, channelIndex = channel;
  TBookNode host;
  if (hostName == "0" && channelName == "0") {
    host = HostByIP(hostIP, &hostIndex);
    if (!host) return false;
  } else {
    host = HostByName(hostName, &hostIndex);
    bool found = false;
    if (!host || !ChannelIndexByName(host, channelName, channelIndex, &found)) return false;
    if (!found) channelIndex = channel;
  }
  TBookNode ch = host.Child(channelIndex);
  if (!ch) return Fail(Describe(host) + " has no channel " + std::to_string(channelIndex));
  // A window that connected under other names than it disconnects with must
  // not drive a count below zero: the e-map would show the channel on view.
  try {
    ch.SetAttribute("MonitorState", std::max(0, MonitorStateOf(ch) + delta));
  } catch (const EXMLError& e) {
    return Fail(e.what());
  }
  SaveLater();
  if (Hooks.ChannelStateChanged) Hooks.ChannelStateChanged(hostIndex, channelIndex);
  return true;
}

bool THostBook::ResetMonitorStates() {
  error_.clear();
  TBookNode root = Root();
  if (!root) return Fail("No host book is open");
  // Every channel element, not only the first num: a count on any of them
  // would otherwise outlive the run. One pass over the tree, writing only
  // the counters that are not "0" already.
  bool changed = false;
  bookxml::Document& doc = *root.Doc();
  std::string_view v;
  for (bookxml::Id host = doc.FirstChild(root.Index()); host != bookxml::kNone; host = doc.Next(host)) {
    if (doc.KindOf(host) != bookxml::kElement) continue;
    for (bookxml::Id ch = doc.FirstChild(host); ch != bookxml::kNone; ch = doc.Next(ch)) {
      if (doc.KindOf(ch) != bookxml::kElement) continue;
      if (doc.Attr(ch, "MonitorState", v) && v == "0") continue;
      doc.SetAttr(ch, "MonitorState", "0");
      changed = true;
    }
  }
  // A book whose counters were all 0 (the last run ended with no window
  // live) is on the disk as it is in memory: it is left as it was, its time
  // too. A book read from the whole copy beside a broken file is written, so
  // the file holds it again, once the operator agreed to it (SaveLater
  // refuses before).
  if (!changed && doc_.Rescue().copy.empty()) return true;
  // Written by the saver's thread, as every counter is: the start does not
  // wait for a large book's write, and a write that fails is told through
  // Hooks.SaveFailed. The program's end waits for it.
  return SaveLater();
}

int THostBook::CloseHostWindows(int hostIndex, const std::vector<std::string>& tourHosts) {
  error_.clear();
  TBookNode root = Root();
  TBookNode host = root ? root.Child(hostIndex) : TBookNode();
  if (!host) return 0;
  std::string name;
  if (!ReadText(host, "Name", name)) return 0;
  std::wstring key = host.AttributeW("Name");
  bool touring = std::any_of(tourHosts.begin(), tourHosts.end(),
                             [&](const std::string& h) { return base::Widen(h) == key; });
  int num = 0;
  if (!touring || !ReadChannelCount(host, num)) return 0;
  int closed = 0;
  for (int i = 0; i < num; ++i) {
    // Looked up afresh: each disconnect writes the counters.
    TBookNode ch = host.Child(i);
    if (!ch) break;
    if (MonitorStateOf(ch) == 0) continue;
    if (Hooks.DisconnectByName) Hooks.DisconnectByName(name, ch.Attribute("Name"));
    ++closed;
  }
  return closed;
}

bool THostBook::LoadAdminChannelCount(const std::string& hostName, int* adminChannelCount) {
  error_.clear();
  if (hostName.empty()) return false;
  TBookNode host = HostByName(hostName, nullptr);
  int num = 0;
  if (!host || !ReadChannelCount(host, num)) return false;
  if (adminChannelCount) *adminChannelCount = num;
  return true;
}

bool THostBook::MapConnectChannel(const std::string& hostIP, const std::string& channelName,
                                  const std::string& password) {
  int port = 0, channelIndex = 0;
  std::string bookPassword;
  if (!FindHostChannel(hostIP, channelName, &port, &channelIndex, &bookPassword)) {
    if (error_.empty()) Fail("No recorder of the host book has the address " + hostIP);
    return false;
  }
  return Hooks.ConnectChannel && Hooks.ConnectChannel(hostIP, port, password, channelIndex);
}

bool THostBook::MapDisconnectChannel(const std::string& hostName, const std::string& channelName) {
  error_.clear();
  if (Hooks.DisconnectByName) Hooks.DisconnectByName(hostName, channelName);
  return true;
}

TBookNode THostBook::AddHost(const std::string& name, const std::string& ip, int port, const std::string& password,
                            const std::string& admin, int num) {
  error_.clear();
  TBookNode root = Root();
  if (!root) {
    Fail("No host book is open");
    return TBookNode();
  }
  TBookNode host;
  try {
    host = root.AddChild("Host");
    for (const auto& a : NewHostAttributes(name, ip, std::to_string(port), password, admin, num, root.ChildCount()))
      host.SetAttribute(a.first, a.second);
    for (int i = 0; i < num; ++i) {
      TBookNode ch = host.AddChild("channel");
      for (const auto& a : NewChannelAttributes(i, NewChannelName(i))) ch.SetAttribute(a.first, a.second);
    }
  } catch (const EXMLError& e) {
    if (host) root.RemoveChild(host);
    Fail(std::string("The recorder cannot be added: ") + e.what());
    return TBookNode();
  }
  Save();
  return host;
}
