// The status listener: receives the recorders' status reports on UDP port 999
// and hands them to the main window.
#pragma once
#include <windows.h>

#include <atomic>

class TUdpServer {
 public:
  explicit TUdpServer(HWND mainWindow) : mainWindow_(mainWindow) {}
  // Receiving starts with the status reports; until then the listener holds no socket.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

 private:
  HWND mainWindow_;
  std::atomic<bool> terminated_{false};
};
