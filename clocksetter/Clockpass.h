// One synchronisation pass over the host table: for each recorder in turn a
// connection, an administrator login and the PC's time, then the next. The
// pass never blocks the window's thread: its socket is non-blocking and a
// short timer steps it, each connect and reply bounded by the recorders'
// reply wait. A recorder not reached is passed over without a box; the local
// log tells of it when the recorders not reached differ from the pass before.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/ui.h"

struct ClockHost {
  std::string ip, name, port, password;
};

class TClockPass : public TComponent {
 public:
  explicit TClockPass(TComponent* owner);
  ~TClockPass() override;

  // Starts a pass over the hosts; a pass that still runs is abandoned first.
  void Start(const std::vector<ClockHost>& hosts);
  // Ends the pass at once (nothing more is sent).
  void Abandon();
  bool Running() const { return running_; }

  // The text of a string id (the refusals' and the log's texts).
  std::function<std::string(const std::string& id)> Text;
  // A refused login the operator is told of: "<address>: <text>".
  std::function<void(const std::string& message)> ShowRefusal;
  // A port text that is not a number: the pass ends there.
  std::function<void(const std::string& port)> ShowBadPort;
  // The local log can be neither found nor made: told once, the passes go on.
  std::function<void()> ShowLogFailure;

 private:
  enum class Stage { kIdle, kConnecting, kLogin, kSetTime };
  void Step(TObject*);
  void BeginHost();
  void EndHost();
  // Reads what has come of a reply of `want` bytes; true once it is whole.
  // A connection that ends first sets hungUp_.
  bool Receive(size_t want);
  // The box for a refused login: the text of `reasonId`, or the reason the
  // status names.
  void Refused(uint16_t status, const char* reasonId = nullptr);
  // The host under way answered nothing or could not be connected.
  void NotReached();
  void PassEnded();

  // The pass's count of clocks set and the names of the recorders it did
  // not reach; the names the log told of last.
  int set_ = 0;
  std::vector<std::string> unreached_, logged_;
  bool logFailureTold_ = false;

  TTimer* timer_;
  std::vector<ClockHost> hosts_;
  size_t next_ = 0;
  bool running_ = false;
  Stage stage_ = Stage::kIdle;
  uintptr_t socket_;
  DWORD deadline_ = 0;
  std::vector<uint8_t> reply_;
  bool hungUp_ = false;
};
