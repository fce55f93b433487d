#include "clocksetter/Clockpass.h"

#include "clocksetter/clockcore.h"
#include "recorder/hostbook/locallog.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/dvrtime.h"
#include "recorder/proto/login.h"

namespace {

constexpr UINT kStepMs = 10;
constexpr uint16_t kLoginAdministrator = 1;
constexpr uint16_t kSetTimeAccepted = 0x100F;

bool Writable(SOCKET s, bool* failed) {
  fd_set w, e;
  FD_ZERO(&w);
  FD_ZERO(&e);
  FD_SET(s, &w);
  FD_SET(s, &e);
  timeval zero{0, 0};
  if (select(0, nullptr, &w, &e, &zero) <= 0) return false;
  *failed = FD_ISSET(s, &e) != 0;
  return true;
}

// The text with its marks ("%d", "%s") filled in turn; a value without a mark
// follows the text after a blank.
std::string Filled(std::string text, const std::vector<std::string>& values) {
  size_t from = 0;
  for (const std::string& v : values) {
    size_t at = from;
    while ((at = text.find('%', at)) != std::string::npos && at + 1 < text.size() && text[at + 1] != 'd' &&
           text[at + 1] != 's')
      ++at;
    if (at == std::string::npos || at + 1 >= text.size()) {
      text += " " + v;
      from = text.size();
      continue;
    }
    text.replace(at, 2, v);
    from = at + v.size();
  }
  return text;
}

}  // namespace

TClockPass::TClockPass(TComponent* owner) : TComponent(owner), socket_(INVALID_SOCKET) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  timer_ = new TTimer(this);
  timer_->SetEnabled(false);
  timer_->SetInterval(kStepMs);
  timer_->OnTimer = [this](TObject* s) { Step(s); };
}

TClockPass::~TClockPass() {
  Abandon();
  WSACleanup();
}

void TClockPass::Start(const std::vector<ClockHost>& hosts) {
  Abandon();
  hosts_ = hosts;
  next_ = 0;
  set_ = 0;
  unreached_.clear();
  running_ = true;
  BeginHost();
}

void TClockPass::Abandon() {
  timer_->SetEnabled(false);
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
  stage_ = Stage::kIdle;
  running_ = false;
}

// Opens the connection of the next host; a host that cannot be reached is
// passed over without a box.
void TClockPass::BeginHost() {
  while (running_ && next_ < hosts_.size()) {
    const ClockHost& h = hosts_[next_];
    uint16_t port = 0;
    if (!horiq::ParsePort(h.port, &port)) {
      Abandon();
      if (ShowBadPort) ShowBadPort(h.port);
      return;
    }
    const std::string address = ResolveHost(h.ip);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr(address.c_str());
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonblocking = 1;
    if (s == INVALID_SOCKET || to.sin_addr.s_addr == INADDR_ANY || to.sin_addr.s_addr == INADDR_NONE ||
        ioctlsocket(s, FIONBIO, &nonblocking) != 0 ||
        (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
      if (s != INVALID_SOCKET) closesocket(s);
      unreached_.push_back(h.name.empty() ? h.ip : h.name);
      ++next_;
      continue;
    }
    socket_ = s;
    stage_ = Stage::kConnecting;
    deadline_ = GetTickCount() + static_cast<DWORD>(RecorderWaitMs());
    timer_->SetEnabled(true);
    return;
  }
  if (running_) PassEnded();
  Abandon();
}

void TClockPass::NotReached() {
  const ClockHost& h = hosts_[next_];
  unreached_.push_back(h.name.empty() ? h.ip : h.name);
  EndHost();
}

// The local log tells of the recorders not reached when they are others than
// the pass before's (also when none are left): a recorder switched off for
// days gives one entry, not one a pass.
void TClockPass::PassEnded() {
  if (unreached_ == logged_) return;
  logged_ = unreached_;
  const auto text = [this](const char* id) { return Text ? Text(id) : std::string(); };
  std::string entry = Filled(text("IDM_CLOCKS_SET"), {std::to_string(set_), std::to_string(hosts_.size())});
  if (!unreached_.empty()) {
    std::string names;
    for (const std::string& n : unreached_) names += (names.empty() ? "" : ", ") + n;
    entry += "; " + Filled(text("IDM_CLOCKS_NOT_REACHED"), {names});
  }
  if (!CreateLocalLog()) {
    if (!logFailureTold_ && ShowLogFailure) {
      logFailureTold_ = true;
      ShowLogFailure();
    }
    return;
  }
  AppendLocalLog(entry, llRuntime);
}

void TClockPass::EndHost() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
  stage_ = Stage::kIdle;
  ++next_;
  BeginHost();
}

bool TClockPass::Receive(size_t want) {
  while (reply_.size() < want) {
    uint8_t buf[16];
    const int n = recv(socket_, reinterpret_cast<char*>(buf), static_cast<int>(want - reply_.size()), 0);
    if (n > 0) {
      reply_.insert(reply_.end(), buf, buf + n);
      continue;
    }
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return false;
    hungUp_ = true;
    return false;
  }
  return true;
}

void TClockPass::Refused(uint16_t status, const char* reasonId) {
  const char* named = reasonId ? reasonId : proto::LoginRefusalText(proto::kLoginAdmin, status);
  const auto text = [this](const char* id) { return Text ? Text(id) : std::string(); };
  const std::string reason =
      named ? text(named) : Filled(text("IDM_LOGIN_REFUSED_STATUS"), {std::to_string(status)});
  // An administrator already logged in keeps the recorder's clock: no box.
  const bool quiet = named && std::string(named) == "IDM_M3";
  const std::string address = hosts_[next_].ip;
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
  socket_ = INVALID_SOCKET;
  if (!quiet && ShowRefusal) {
    // The box waits for the operator; the pass waits with it.
    timer_->SetEnabled(false);
    ShowRefusal(address + ": " + reason);
    if (!running_) return;
  }
  EndHost();
}

void TClockPass::Step(TObject*) {
  if (!running_ || socket_ == INVALID_SOCKET) return;
  if (static_cast<int>(GetTickCount() - deadline_) >= 0) {
    // No answer in time: as a failed connect, until the login was taken.
    if (stage_ == Stage::kSetTime) EndHost();
    else NotReached();
    return;
  }
  switch (stage_) {
    case Stage::kConnecting: {
      bool failed = false;
      if (!Writable(socket_, &failed)) return;
      if (failed) {
        NotReached();
        return;
      }
      uint8_t request[proto::kLoginRequestSize];
      proto::EncodeLoginRequest(proto::MakeLoginRequest(kLoginAdministrator, hosts_[next_].password.c_str()), request);
      if (send(socket_, reinterpret_cast<const char*>(request), sizeof request, 0) != sizeof request) {
        NotReached();
        return;
      }
      reply_.clear();
      hungUp_ = false;
      stage_ = Stage::kLogin;
      deadline_ = GetTickCount() + static_cast<DWORD>(RecorderWaitMs());
      return;
    }
    case Stage::kLogin: {
      if (!Receive(proto::kLoginReplySize)) {
        // A login reply cut short is a refusal without a status; the box
        // says what happened.
        if (hungUp_) Refused(0, "IDM_LOGIN_CUT");
        return;
      }
      proto::LOGINREPLY reply;
      if (!proto::DecodeLoginReply(reply_.data(), reply_.size(), &reply)) {
        EndHost();
        return;
      }
      if (!proto::LoginAccepted(reply)) {
        // A refusal names its reason; a reply that names none is no refusal
        // the pass can read.
        if (reply.status == 0) Refused(0, "IDM_LOGIN_UNREADABLE");
        else Refused(reply.status);
        return;
      }
      SYSTEMTIME now;
      GetLocalTime(&now);
      proto::DVRTIME t;
      t.year = now.wYear;
      t.month = static_cast<uint8_t>(now.wMonth);
      t.day = static_cast<uint8_t>(now.wDay);
      t.hour = static_cast<uint8_t>(now.wHour);
      t.minute = static_cast<uint8_t>(now.wMinute);
      t.second = static_cast<uint8_t>(now.wSecond);
      uint8_t request[proto::kSetTimeRequestSize];
      proto::EncodeSetTimeRequest(t, request);
      if (send(socket_, reinterpret_cast<const char*>(request), sizeof request, 0) != sizeof request) {
        EndHost();
        return;
      }
      reply_.clear();
      stage_ = Stage::kSetTime;
      deadline_ = GetTickCount() + static_cast<DWORD>(RecorderWaitMs());
      return;
    }
    case Stage::kSetTime:
      // Whether the recorder took the time is told only by the log's count.
      if (Receive(4)) {
        if (proto::CommandCodeOf(reply_.data()) == kSetTimeAccepted) ++set_;
        EndHost();
      } else if (hungUp_) {
        EndHost();
      }
      return;
    case Stage::kIdle:
      return;
  }
}
