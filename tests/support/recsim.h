// The recorder simulator (sim/, a native program) started for one test: from a
// native test by fork and exec, from a PE test under wine by the recorder's
// Unix path. It picks free ports itself and reports them; the test talks to it
// through its text control socket.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace testsupport {

// How long a test waits at most for a simulator event it expects.
constexpr int kRecsimWaitMs = 20000;

class Recsim {
 public:
  Recsim() = default;
  ~Recsim();
  Recsim(const Recsim&) = delete;
  Recsim& operator=(const Recsim&) = delete;

  // The program the build made, as this side names it; false when missing.
  static std::string Program();
  static bool Present();

  // Starts it with these options (words separated by spaces) and waits for
  // its ports; false with the reason in *error when it is missing or did not
  // come up.
  bool Start(const std::string& args, std::string* error = nullptr);
  // The same with the words given one by one (a word may hold spaces).
  bool StartArgs(const std::vector<std::string>& args, std::string* error = nullptr);
  // Ends it through its control socket (and natively waits for the process).
  void Quit();
  bool Running() const { return port_ > 0; }

  int port() const { return port_; }
  int control_port() const { return control_port_; }

  // One control command; its answer line ("err connect" when it cannot be reached).
  std::string Control(const std::string& line, int waitMs = 5000);
  // A command answered by a list ("ok N", then N lines): the N lines.
  std::vector<std::string> ControlList(const std::string& line, int waitMs = 5000);
  // The first log line holding every token, waiting for it; empty when none came.
  std::string Wait(const std::string& tokens, int ms = kRecsimWaitMs, int from = 0);
  // Log lines holding every token; -1 when the simulator did not answer.
  int Count(const std::string& tokens);
  // The number of the next log line.
  int Mark();

#ifndef _WIN32
  // SIGTERM and wait up to timeoutMs; the exit status or -1.
  int Stop(int timeoutMs = 5000);
  // Waits up to timeoutMs for the process to end by itself; its exit status or -1.
  int WaitExit(int timeoutMs);
#else
  // Seconds after which a simulator whose test died ends by itself: wine
  // does not end a Unix child with its Windows parent.
  int exitAfterS = 170;
#endif

 private:
  int port_ = 0;
  int control_port_ = 0;
#ifndef _WIN32
  int pid_ = -1;
  int out_ = -1;
#else
  std::unique_ptr<TempFolder> folder_;   // holds the ready file
#endif
};

// The value of one key=value field of a log line ("" when absent).
std::string Field(const std::string& line, const std::string& key);

#ifdef _WIN32
// A Unix path as the Windows side under wine names it (Z:\...), and back.
std::string WinePath(const std::string& unixPath);
std::string UnixPath(const std::string& winePath);
// Starts a Unix program by its path (words separated by spaces); wine runs
// it beside the test. False when it could not be started.
bool StartUnix(std::string command);
// Whether a file system is mounted on this Unix folder (no trailing slash).
bool Mounted(const std::string& unixDir);
#else
// Runs the simulator to its end with these words (for --help and bad
// options): the exit status with what it wrote, or -1 after timeoutMs.
int RunRecsimToEnd(const std::vector<std::string>& args, int timeoutMs, std::string* output);
#endif

// The simulator's time stamp of a log line ("N t=S.mmm ..."), in ms; -1
// without one. Times between two lines are the simulator's own.
long LogStampMs(const std::string& line);

}  // namespace testsupport
