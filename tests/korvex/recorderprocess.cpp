/*
 * Runs the recorder simulator as a separate process and lets a test steer it over a loopback
 * socket. Start launches it with a ready file path and polls that file for two port numbers; the
 * control port then carries the commands sent by Control and ControlList, so these need a
 * successful Start first. Wait, Count and Mark build on Control and strip the "ok " prefix from
 * its answer. The remaining helpers pick fields out of log lines and compare window pixels with
 * expected colours.
 */
#include "tests/korvex/recorderprocess.h"

#include <cstdio>
#include <cstdlib>

#include "tests/driver/guidriver.h"

using namespace guidriver;

namespace korvextest {

// Relies on Wine's usual Z: drive for the Unix root: "/tmp/a" becomes "Z:\tmp\a".
std::string Dos(const std::string& unixPath) {
  std::string p = "Z:" + unixPath;
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

int Recorder::serial_ = 0;

bool Recorder::Start(const std::string& args) {
  const std::string unixPath = RECSIM_UNIX_PATH;
  if (GetFileAttributesA(Dos(unixPath).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // Windows process ids repeat across the test lanes' wineservers (KX_LANE).
  const char* lane = getenv("KX_LANE");
  ready_ = "/tmp/kx-live-" + std::string(lane ? lane : "0") + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++serial_) + ".ready";
  // A leftover file of the same name would otherwise satisfy the poll below with old port numbers.
  DeleteFileA(Dos(ready_).c_str());
  std::string cmd = unixPath + " --exit-after 170 --ready-file " + ready_ + " " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write to its command line, so it gets the string's own buffer. Closing both
  // handles afterwards does not end the process.
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return WaitUntil(
      [&] {
        FILE* f = std::fopen(Dos(ready_).c_str(), "r");
        if (!f) return false;
        int p = 0, c = 0;
        // Both numbers must parse before either is stored; until then port stays 0 and the check
        // reports not ready.
        if (std::fscanf(f, "port=%d control=%d", &p, &c) == 2) {
          port = p;
          control_ = c;
        }
        std::fclose(f);
        return port != 0;
      },
      10000);
}

// Clears control_ and ready_, so the destructor's call after an explicit Quit does nothing.
void Recorder::Quit() {
  if (control_) Control("quit");
  control_ = 0;
  if (!ready_.empty()) DeleteFileA(Dos(ready_).c_str());
  ready_.clear();
}

std::string Recorder::Control(const std::string& line, int waitMs) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(control_));
  std::string answer;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string out = line + "\n";
    send(s, out.data(), static_cast<int>(out.size()), 0);
    // Allows 5 seconds beyond the command's own wait, so the recorder can report its timeout
    // first: 20000 gives 25000 ms. The limit applies to each recv, not to the whole answer.
    DWORD ms = static_cast<DWORD>(waitMs + 5000);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    char ch;
    while (recv(s, &ch, 1, 0) == 1 && ch != '\n') answer += ch;
  }
  closesocket(s);
  return answer;
}

std::vector<std::string> Recorder::ControlList(const std::string& line, int waitMs) {
  std::vector<std::string> lines;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(control_));
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string out = line + "\n";
    send(s, out.data(), static_cast<int>(out.size()), 0);
    DWORD ms = static_cast<DWORD>(waitMs + 5000);
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    auto readLine = [&](std::string& text) {
      text.clear();
      char ch;
      while (recv(s, &ch, 1, 0) == 1) {
        if (ch == '\n') return true;
        text += ch;
      }
      return false;
    };
    std::string head;
    if (readLine(head) && head.rfind("ok ", 0) == 0) {
      const int n = std::atoi(head.c_str() + 3);
      std::string text;
      // Testing i < n first avoids a read past the last line, which would block until the timeout.
      // A broken connection yields a shorter list.
      for (int i = 0; i < n && readLine(text); ++i) lines.push_back(text);
    }
  }
  closesocket(s);
  return lines;
}

std::string Recorder::Wait(const std::string& tokens, int ms, int from) {
  std::string a = Control("wait " + tokens + " from=" + std::to_string(from) + " timeout=" + std::to_string(ms), ms);
  return a.rfind("ok ", 0) == 0 ? a.substr(3) : std::string();
}

// -1 marks a failed command, as distinct from a count of 0.
int Recorder::Count(const std::string& tokens) {
  std::string a = Control("count " + tokens);
  return a.rfind("ok ", 0) == 0 ? std::atoi(a.c_str() + 3) : -1;
}

int Recorder::Mark() {
  std::string a = Control("mark");
  return a.rfind("ok ", 0) == 0 ? std::atoi(a.c_str() + 3) : 0;
}

// The value of one key=value field of a log line.
std::string Field(const std::string& line, const std::string& key) {
  // The leading space keeps "port" from matching inside "rport=", and also means a field at the
  // very start of the line is not found.
  const std::string k = " " + key + "=";
  size_t p = line.find(k);
  if (p == std::string::npos) return "";
  p += k.size();
  // For the last field find returns npos, and substr cuts the oversized length at the end of the
  // line.
  return line.substr(p, line.find(' ', p) - p);
}

bool Near(uint32_t got, uint32_t want) {
  // Compares the three low bytes and ignores the top one; a difference of 48 passes, 49 fails.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > 48) return false;
  }
  return true;
}

// The test picture's colour bars across the upper part of a window.
bool ShowsColourBars(HWND w) {
  static const uint32_t kBars[8] = {Rgb(255, 255, 255), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(0, 255, 0),
                                    Rgb(255, 0, 255),   Rgb(255, 0, 0),   Rgb(0, 0, 255),   Rgb(0, 0, 0)};
  Image img = CaptureClient(w);
  if (img.Empty() || img.width < 16 || img.height < 16) return false;
  const int y = img.height / 4;
  for (int k = 0; k < 8; ++k) {
    // Samples the middle of each eighth of the width: at 640 pixels, x runs from 40 to 600 in
    // steps of 80.
    if (!Near(img.At((2 * k + 1) * img.width / 16, y), kBars[k])) return false;
  }
  return true;
}

}  // namespace korvextest
