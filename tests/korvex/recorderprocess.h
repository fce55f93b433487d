// Test support shared by the tests that run Korvex against the simulated
// recorder: the recorder as a process of its own with its control socket,
// and checks of what a video window shows.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/korvex/programfolder.h"

namespace korvextest {

constexpr int kRecorderWaitMs = 20000;

// A Unix path as the Windows side names it.
std::string Dos(const std::string& unixPath);

// The simulated recorder (RECSIM_UNIX_PATH), ended through its control socket.
class Recorder {
 public:
  // Starts it with these options; false when it is missing or did not come up.
  bool Start(const std::string& args);
  ~Recorder() { Quit(); }
  void Quit();
  // One command; its answer line.
  std::string Control(const std::string& line, int waitMs = 5000);
  // A command answered by a list ("ok N", then N lines): the N lines.
  std::vector<std::string> ControlList(const std::string& line, int waitMs = 5000);
  // The first log line holding every token, waiting for it; empty when none came.
  std::string Wait(const std::string& tokens, int ms = kRecorderWaitMs, int from = 0);
  int Count(const std::string& tokens);
  int Mark();

  int port = 0;

 private:
  static int serial_;
  int control_ = 0;
  std::string ready_;
};

// The value of one key=value field of a log line.
std::string Field(const std::string& line, const std::string& key);
// Each colour channel within 48 of the wanted one.
bool Near(uint32_t got, uint32_t want);
// The test picture's colour bars across the upper part of a window.
bool ShowsColourBars(HWND w);

}  // namespace korvextest
