// The administrator session: one blocking TCP connection to one recorder of
// the host book, used from the GUI thread by the administration dialogs and by
// the record search and download functions.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "client/Channelinfo.h"
#include "recorder/config/recconfig.h"
#include "recorder/config/sysconfig.h"
#include "recorder/net/netwait.h"

// One reply of the session handed to a worker thread to read. Replies come
// in the order of their requests, so whoever reads next waits for the turns
// before it; a turn always finishes (its worker reads under a deadline, and
// closing the session ends the read at once).
class TReplyTurn {
 public:
  explicit TReplyTurn(std::shared_ptr<TReplyTurn> previous) : previous_(std::move(previous)) {}
  // The worker's side: waits for the readers before it, then reads.
  void WaitForPrevious();
  // The reply is read (or given up): whoever reads next may go on.
  void Finish();
  void WaitDone();

 private:
  std::shared_ptr<TReplyTurn> previous_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
};

// The administrator connection. Every wait is bounded by the recorder wait
// of Netwait.h, so a silent recorder ends the exchange as a failed one
// instead of hanging the window.
class TRemoteHost {
 public:
  std::string Host;  // dotted address
  int Port = 0;
  // Runs once when a send or receive of a connected session fails (an error,
  // the peer closed, or the recorder stayed silent past the wait): the
  // connection is closed first, since a late reply would be read as the
  // answer to the next command. GUI thread only, as every use of the session.
  std::function<void()> OnLost;

  // The socket the login thread connected; the host keeps it from then on.
  void Attach(std::shared_ptr<TSessionSocket> socket);
  std::shared_ptr<TSessionSocket> Session() const { return socket_; }
  bool Connected() const;
  void Close();

  // Bytes written; 0 when not connected.
  int Send(const void* p, int n);
  // Bytes read; 0 when not connected, the peer closed or nothing came in time.
  int Recv(void* p, int n);
  // Repeated sends until all n bytes are written; false when one fails.
  bool SendAll(const void* p, int n);
  // Repeated receives until n bytes arrived; false when the peer closed, the
  // connection failed or the recorder stayed silent.
  bool RecvAll(void* p, int n);
  // The same, for one part of a reply that must be whole by the deadline.
  bool RecvAll(void* p, int n, const RecorderDeadline& deadline);

  // The reply to the request just sent is read by a worker; the receives
  // above wait until every reply handed over so is read.
  std::shared_ptr<TReplyTurn> HandReplyToWorker();
  // A worker's read of the session failed: the session is lost as if a
  // receive of the host had failed.
  void Lost();

 private:
  void WaitForWorkers();
  std::shared_ptr<TSessionSocket> socket_;
  std::shared_ptr<TReplyTurn> lastTurn_;
};

// The two configuration records every administration dialog shares. The
// system record's marker is set while the image came from (or was last
// written to) the recorder; logout and every login clear it.
extern korvex::DVRSYSCONFIG g_sysconfig;
extern korvex::DVRRECCONFIG g_recconfig;

// The administrator session: the connection, and what its login and the
// recorder's system record told. Window thread only.
extern TRemoteHost RemoteHost;
extern bool AdminConnected;
// The host book's name of the recorder the session is logged in to.
extern std::string AdminHostName;
// The host book's channel count of that recorder, and the user level the
// login gave.
extern int AdminChannelCount;
extern int UserLevel;
// As the recorder reported it with its system record (1..16).
extern int RecorderChannels;

// The session's exchanges; each blocks until the recorder answers (bounded
// wait) and runs on the window thread. The reads fill g_sysconfig and
// g_recconfig, the writes send them.
bool GetSysConfig();
bool SetSysConfig();
bool GetRecordConfig();
bool SetRecordConfig();
// A failed read of the time tells the operator and ends the session.
bool GetRemoteTime(uint32_t* dateHalf, uint32_t* timeHalf);
bool SetRemoteTime(uint32_t* dateHalf, uint32_t* timeHalf);
// The recorder stops its status reports (nothing when not logged in).
void StopStatusReport();
// The recorder starts them again (nothing when not logged in).
void SendReportsOn();
// A command that is only its header, and the code of its reply's header; 0
// when either failed.
uint16_t AdminExchange(uint16_t code);

struct TDvrDate {
  uint16_t year;  // host order
  uint8_t month;
  uint8_t day;
};
struct TDvrClock {
  uint8_t hour;
  uint8_t minute;
};
// A null part is not checked. Hour 24 is valid with minute 0 only.
bool IsValidDateTime(const TDvrDate* date, const TDvrClock* time);
