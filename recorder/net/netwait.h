// Every wait on a recorder is bounded: a connect that nobody answers and a
// reply that never comes end after the same time, as a failed exchange.
// Over Winsock on Windows and over POSIX sockets elsewhere; the caller owns
// the socket (and, on Windows, has started Winsock).
#pragma once
#ifdef _WIN32
#include <winsock2.h>
#endif

#include <chrono>
#include <cstdint>
#include <string>

#ifdef _WIN32
using NetSocket = SOCKET;
#else
using NetSocket = int;
#endif

// How long a connect or a reply may take: 8000 ms. Tests shorten it with a
// positive whole number of milliseconds in KX_RECORDER_WAIT_MS, read once at
// the first call.
int RecorderWaitMs();
// The wait KX_RECORDER_WAIT_MS text stands for: its value when it is a
// positive whole number, else 8000.
int RecorderWaitMsFrom(const char* text);

// One time limit for a whole exchange: a reply read in many parts (a search
// answer of thousands of rows, a long body to skip) ends at the same moment
// however the recorder spreads its bytes.
class RecorderDeadline {
 public:
  // Ends ms from now; by default the recorder wait.
  explicit RecorderDeadline(int ms = RecorderWaitMs());
  // Milliseconds left, 0 once passed.
  int LeftMs() const;
  bool Passed() const { return LeftMs() == 0; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Connects the socket to the host (a dotted address or a host name, as
// ResolveHost takes it) and port; the socket is blocking again afterwards.
// False on a host that does not resolve, refusal, error or time-out.
bool ConnectWithin(NetSocket s, const char* host, int port, int ms = RecorderWaitMs());
// Sends every byte; false on error.
bool SendAll(NetSocket s, const uint8_t* p, int n);
// Receives exactly n bytes; false on error, close or time-out.
bool RecvAllWithin(NetSocket s, uint8_t* p, int n, int ms = RecorderWaitMs());
// The same, ending at the deadline.
bool RecvAllBy(NetSocket s, uint8_t* p, int n, const RecorderDeadline& deadline);
// Waits until the socket has something to read; false on time-out or error.
bool ReadableWithin(NetSocket s, int ms);
// What a host text that does not resolve becomes.
constexpr const char* kUnresolvedHost = "0.0.0.0";
// The dotted IPv4 address of a host text: a text that starts with a digit is
// taken as it is (an address), anything else is looked up as a host name and
// gives its first address, or kUnresolvedHost when the lookup fails.
std::string ResolveHost(const std::string& host);
// True when the dotted text is an address a recorder can have: not the
// unresolved stand-in and not malformed.
bool IsRecorderAddress(const std::string& dotted);
