// The records the configuration dialogs open on, fetched without holding the
// window: the requests go out from the window thread at once, a worker reads
// their replies in turn (TRemoteHost::HandReplyToWorker), and the dialog is
// built when they are in.
#pragma once
#include <cstdint>
#include <functional>

#include "recorder/config/recconfig.h"
#include "recorder/config/sysconfig.h"

struct TSessionResult;

// What the worker read. A part is read only when every part before it was.
struct TConfigFetch {
  bool withRecord = false;  // the record configuration was asked for too
  bool withClock = false;   // and the recorder's clock
  bool sysRead = false;
  int channels = 1;
  korvex::DVRSYSCONFIG sys;
  bool recRead = false;
  korvex::DVRRECCONFIG rec;
  bool clockRead = false;
  uint32_t dateHalf = 0, timeHalf = 0;
  // The requests went out; when they did not, the session was lost sending.
  bool sent = false;
  // A reply stopped short or never came: the session is out of step.
  bool cut = false;
  // The session ended (or another began) while the replies came: whatever
  // ended it told the operator.
  bool sessionGone = false;
};

// Asks for the system record (and the record configuration, the clock) on the
// administrator session. `done` runs on the window thread once the replies
// are read or failed; a failed send comes back the same way. False, with
// nothing sent, while another fetch is still under way.
bool FetchConfig(bool withRecord, bool withClock, std::function<void(TConfigFetch&)> done);
bool ConfigFetchAwaited(uint32_t number);
void ConfigFetchArrived(TSessionResult& r);
