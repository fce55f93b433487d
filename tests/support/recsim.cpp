/*
 * Starts the simulator program, learns its two ports and then drives it with text lines over
 * loopback TCP. The platform branches differ in how readiness arrives: on Windows a ready file is
 * polled, elsewhere a line is read from the child's output pipe. Both then set port_ and
 * control_port_, on which the shared methods at the end rely. Control and ControlList open a new
 * connection for each command, and Wait, Count and Mark go through Control and look for an "ok "
 * answer. Starting calls Quit first, so the ports of an earlier run are cleared.
 */
#include "tests/support/recsim.h"

#include "tests/support/wait.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>

#include "tests/support/startprocess.h"
#else
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
// The control link's own use of Winsock: a fixture that ended its own before
// its simulator is destroyed must not leave the simulator running.
struct WinsockUse {
  bool ok;
  WinsockUse() {
    WSADATA wsa;
    ok = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  }
  ~WinsockUse() {
    if (ok) WSACleanup();
  }
};
using NativeSocket = SOCKET;
const NativeSocket kNoSocket = INVALID_SOCKET;
void CloseSocket(NativeSocket s) { closesocket(s); }
void SetReceiveTimeout(NativeSocket s, int ms) {
  DWORD v = static_cast<DWORD>(ms);
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&v), sizeof v);
}
#else
using NativeSocket = int;
const NativeSocket kNoSocket = -1;
void CloseSocket(NativeSocket s) { close(s); }
void SetReceiveTimeout(NativeSocket s, int ms) {
  // Splits into whole seconds and microseconds: 1500 ms gives 1 and 500000.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}
#endif

// One connection to the control socket, line by line.
class ControlLink {
 public:
  ControlLink(int port, int timeoutMs) {
    s_ = socket(AF_INET, SOCK_STREAM, 0);
    if (s_ == kNoSocket) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      CloseSocket(s_);
      s_ = kNoSocket;
      return;
    }
    // The limit applies to each recv, not to a whole line, so a line that trickles in can take
    // longer than timeoutMs.
    SetReceiveTimeout(s_, timeoutMs);
  }
  ~ControlLink() {
    if (s_ != kNoSocket) CloseSocket(s_);
  }
  ControlLink(const ControlLink&) = delete;
  ControlLink& operator=(const ControlLink&) = delete;
  bool Ok() const { return s_ != kNoSocket; }
  bool Send(const std::string& line) {
    const std::string out = line + "\n";
    return send(s_, out.data(), static_cast<int>(out.size()), 0) == static_cast<int>(out.size());
  }
  // Takes one byte per recv so that nothing after the newline is consumed and the next call starts
  // at the next line. On a close, an error or a timeout it gives false and leaves the partial line
  // in text.
  bool ReadLine(std::string& text) {
    text.clear();
    char ch;
    while (recv(s_, &ch, 1, 0) == 1) {
      if (ch == '\n') return true;
      text += ch;
    }
    return false;
  }

 private:
#ifdef _WIN32
  // Being a member, it starts Winsock before the constructor's body creates the socket and ends it
  // after the destructor's body has closed it.
  WinsockUse winsock_;
#endif
  NativeSocket s_ = kNoSocket;
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

#ifndef _WIN32
// Forks the simulator with stdout and stderr on a pipe; the child dies with us.
pid_t Spawn(const std::vector<std::string>& args, int* out) {
  int fds[2];
  // O_CLOEXEC closes both pipe ends in the new program; the copies dup2 makes as 1 and 2 do not
  // carry the flag and stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(RECSIM_PATH));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Taken before the fork so that the child can compare. If the parent died before prctl took
  // effect, no signal would come, and the changed getppid is what tells the child to leave.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    execv(RECSIM_PATH, argv.data());
    _exit(127);
  }
  // The parent has to drop its write end, or its reads would never see the end of the pipe after
  // the child exits.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *out = fds[0];
  return pid;
}

// Reads what the child writes until `stop` says enough or timeoutMs pass.
template <typename Stop>
bool ReadUntil(int fd, int timeoutMs, std::string* text, Stop stop) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!stop(*text)) {
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the loop's head, where the time left is worked
    // out again.
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return stop(*text);
    text->append(buf, size_t(n));
  }
  return true;
}

// Polls with WNOHANG, where 0 means the child still runs. A normal end gives the exit status and a
// signal gives 128 plus its number, so SIGTERM (15) gives 143. When time runs out or waitpid
// fails, -1 remains.
int WaitPid(pid_t pid, int timeoutMs) {
  int result = -1;
  WaitUntil(
      [&] {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return r != 0;
      },
      timeoutMs);
  return result;
}
#endif

}  // namespace

// The space put before the line lets a key match only at the start of a word, the line's first
// word included. It also shifts positions by one, hence the - 1: in "a port=80" the match is at 2
// and the value starts at 2 + 6 - 1 = 7. For the last field find gives npos, and substr stops at
// the line's end.
std::string Field(const std::string& line, const std::string& key) {
  const std::string k = " " + key + "=";
  size_t p = (" " + line).find(k);
  if (p == std::string::npos) return "";
  p += k.size() - 1;
  return line.substr(p, line.find(' ', p) - p);
}

#ifdef _WIN32

std::string WinePath(const std::string& unixPath) {
  std::string p = "Z:" + unixPath;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

bool Mounted(const std::string& unixDir) {
  std::ifstream mounts("Z:\\proc\\self\\mounts");
  std::string line;
  // The spaces on both sides make the whole folder name match, so /mnt is not found in a line for
  // /mnt/disk.
  while (std::getline(mounts, line))
    if (line.find(" " + unixDir + " ") != std::string::npos) return true;
  return false;
}

bool StartUnix(std::string command) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!StartProcess([&] { return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi); }))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Only the Z: drive stands for the Unix root here; a path on another drive keeps its letter and
// just has its slashes turned.
std::string UnixPath(const std::string& winePath) {
  std::string p = winePath.rfind("Z:", 0) == 0 || winePath.rfind("z:", 0) == 0 ? winePath.substr(2) : winePath;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

std::string Recsim::Program() { return WinePath(RECSIM_PATH); }

bool Recsim::Present() { return std::string(RECSIM_PATH).size() > 0 && Exists(Program()); }

bool Recsim::StartArgs(const std::vector<std::string>& args, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Quit();
  if (!Present()) return fail("no simulator at " RECSIM_PATH);
  // The ready file lies in a folder of this start's own on the Unix side,
  // which both sides can name.
  folder_ = std::make_unique<TempFolder>("kx-recsim", "Z:\\tmp");
  if (!folder_->Ok()) return fail("no folder for the ready file");
  const std::string ready = folder_->File("ready");
  // Wine starts a Unix program given by its Unix path.
  std::string cmd = std::string(RECSIM_PATH) + " --exit-after " + std::to_string(exitAfterS) + " --ready-file " +
                    UnixPath(ready);
  for (const std::string& a : args) cmd += " " + a;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!StartProcess([&] { return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi); }))
    return fail("cannot start " + cmd + ": error " + std::to_string(GetLastError()));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The ports are taken only when both numbers parse, so a ready file that exists but is still
  // empty is read again on the next try.
  const bool up = WaitUntil(
      [&] {
        FILE* f = std::fopen(ready.c_str(), "r");
        if (!f) return false;
        int p = 0, c = 0;
        if (std::fscanf(f, "port=%d control=%d", &p, &c) == 2) {
          port_ = p;
          control_port_ = c;
        }
        std::fclose(f);
        return port_ > 0;
      },
      10000);
  return up || fail("the simulator did not get ready: " + cmd);
}

void Recsim::Quit() {
  // Wine gives no exit code for a Unix child: its answer to quit is the end.
  if (control_port_ > 0) Control("quit", 0);
  port_ = control_port_ = 0;
  folder_.reset();
}

#else

std::string Recsim::Program() { return RECSIM_PATH; }

bool Recsim::Present() { return access(RECSIM_PATH, X_OK) == 0; }

bool Recsim::StartArgs(const std::vector<std::string>& args, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Quit();
  pid_ = Spawn(args, &out_);
  if (pid_ < 0) return fail("cannot start " RECSIM_PATH);
  std::string text;
  bool ready = ReadUntil(out_, 10000, &text, [](const std::string& t) { return t.find('\n') != std::string::npos; });
  int p = 0, c = 0;
  // The child's stderr shares the pipe, so its own error message ends up in the reason. pid_ and
  // out_ stay set on this failure, and the next Quit or the destructor ends the child and closes
  // the pipe.
  if (!ready || std::sscanf(text.c_str(), "recsim ready port=%d control=%d", &p, &c) != 2)
    return fail("no ready line: " + text);
  port_ = p;
  control_port_ = c;
  return true;
}

// Kills the child outright instead of asking over the control socket. The blocking waitpid reaps
// it, and clearing pid_ afterwards keeps a later call from signalling a process that has been
// given the same number.
void Recsim::Quit() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (out_ >= 0) close(out_);
  out_ = -1;
  port_ = control_port_ = 0;
}

int Recsim::Stop(int timeoutMs) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  return WaitExit(timeoutMs);
}

int Recsim::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  int status = WaitPid(pid_, timeoutMs);
  // Cleared only once the process has been reaped; after a timeout pid_ stays, so Quit can still
  // kill it.
  if (status >= 0) pid_ = -1;
  return status;
}

int RunRecsimToEnd(const std::vector<std::string>& args, int timeoutMs, std::string* output) {
  int out = -1;
  pid_t pid = Spawn(args, &out);
  if (pid < 0) return -1;
  // This stop never says enough, so reading goes on until the child closes its output or the time
  // is up. A child that then does not exit soon is killed, and the result is -1.
  ReadUntil(out, timeoutMs, output, [](const std::string&) { return false; });
  close(out);
  int status = WaitPid(pid, 1000);
  if (status < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return status;
}

#endif

Recsim::~Recsim() { Quit(); }

bool Recsim::Start(const std::string& args, std::string* error) { return StartArgs(Words(args), error); }

std::string Recsim::Control(const std::string& line, int waitMs) {
  // The link waits 5000 ms longer than the command may take, so that the simulator's own timeout
  // answer arrives before the receive gives up.
  ControlLink link(control_port_, waitMs + 5000);
  if (!link.Ok()) return "err connect";
  std::string answer;
  if (link.Send(line)) link.ReadLine(answer);
  return answer;
}

std::vector<std::string> Recsim::ControlList(const std::string& line, int waitMs) {
  std::vector<std::string> lines;
  ControlLink link(control_port_, waitMs + 5000);
  std::string head;
  // All lines come over this one connection. An answer "ok 3" makes n 3; if the link ends early,
  // the lines read so far are returned.
  if (!link.Ok() || !link.Send(line) || !link.ReadLine(head) || head.rfind("ok ", 0) != 0) return lines;
  const int n = std::atoi(head.c_str() + 3);
  std::string text;
  for (int i = 0; i < n && link.ReadLine(text); ++i) lines.push_back(text);
  return lines;
}

std::string Recsim::Wait(const std::string& tokens, int ms, int from) {
  // Stretched once and used twice, as the simulator's timeout and as the link's, so the two stay
  // in step.
  ms = Stretched(ms);
  std::string a = Control("wait " + tokens + " from=" + std::to_string(from) + " timeout=" + std::to_string(ms), ms);
  return a.rfind("ok ", 0) == 0 ? a.substr(3) : std::string();
}

int Recsim::Count(const std::string& tokens) {
  std::string a = Control("count " + tokens);
  return a.rfind("ok ", 0) == 0 ? std::atoi(a.c_str() + 3) : -1;
}

int Recsim::Mark() {
  std::string a = Control("mark");
  // Without an answer this is 0, which as `from` in Wait is the same as giving no mark.
  return a.rfind("ok ", 0) == 0 ? std::atoi(a.c_str() + 3) : 0;
}

long LogStampMs(const std::string& line) {
  const size_t t = line.find(" t=");
  if (t == std::string::npos) return -1;
  const size_t dot = line.find('.', t);
  if (dot == std::string::npos) return -1;
  // For "12 t=3.045 ..." this is 3 * 1000 + 45 = 3045. It counts on three digits after the dot:
  // t=3.5 would give 3005.
  return std::atol(line.c_str() + t + 3) * 1000 + std::atol(line.c_str() + dot + 1);
}

}  // namespace testsupport
