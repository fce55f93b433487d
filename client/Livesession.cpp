#include "client/Livesession.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "client/Adminsession.h"
#include "client/Alarmrecord.h"
#include "client/Channelinfo.h"
#include "client/Configfetch.h"
#include "client/Recordsearch.h"
#include "client/Dialogparts.h"
#include "client/F_connect_progress.h"
#include "client/Floatbar.h"
#include "client/Fullscreen.h"
#include "client/Keepalive.h"
#include "client/Lightbtn.h"
#include "client/Liverecord.h"
#include "recorder/net/netwait.h"
#include "client/Ptzpresetbar.h"
#include "client/Shell.h"
#include "client/Testseams.h"
#include "client/Wall.h"
#include "recorder/hostbook/hostbook.h"
#include "recorder/proto/login.h"
#include "recorder/proto/stream.h"
#include "recorder/records/filerequest.h"
#include "outside/yarrow/yarrow.h"
#include "ui/dialogs.h"

namespace {

void ErrorBox(const std::string& text) { ui::ShowBox(ui::BoxKind::Error, text); }

void ConnectionErrorBox(const std::string& hostName) {
  ErrorBox(ui::LoadText("IDM_M66") + " " + ShownName(hostName) + "  " + ui::LoadText("IDM_M67"));
}

void SetLight(int w, TColor c) {
  if (TLightBtn* light = GetLightButton(w)) light->SetLampColor(c);
}

void CopyText(char* dst, size_t size, const std::string& src) {
  std::memset(dst, 0, size);
  std::strncpy(dst, src.c_str(), size - 1);
}

bool Touring() { return TourRunning(); }

// Live windows that lose their stream are connected again by the timer.
bool AutoReconnects() {
  return AutoReconnectSettings() && !Touring();
}

TPlaybackHooks g_playback;

bool ValidSlot(int slot) { return slot >= 0 && slot <= kTalkAttemptSlot; }

}  // namespace

void SendStreamRequest(_CHANNEL_INFO& c, const proto::STREAMREQUEST& r) { SendStreamRequest(c.udp, r); }

namespace {

void ReconnectArrived(TSessionResult& r);
void ConnectArrived(TSessionResult& r);

}  // namespace

namespace {

// The reply says the recorder started a stream it sends somewhere.
bool StreamStarted(const uint8_t reply[proto::kStreamReplySize]) {
  proto::STREAMREPLY r;
  return proto::DecodeStreamReply(reply, proto::kStreamReplySize, &r) && r.header.command == proto::kCmdStreamReply &&
         r.transport <= proto::kTransportMulticast;
}

// A result dropped with the stream its worker opened (a connect given up or
// overtaken meanwhile) closes that stream, so the recorder does not go on
// sending it to nobody. A window that took the stream left the result without one.
class CloseStreamLeftIn {
 public:
  explicit CloseStreamLeftIn(TSessionResult& r) : r_(r) {}
  ~CloseStreamLeftIn() {
    if (!r_.udp || r_.udp->Socket() == INVALID_SOCKET || !r_.streamAnswered || !StreamStarted(r_.streamReply)) return;
    SendStreamRequest(*r_.udp, proto::MakeStreamClose(r_.login.session, static_cast<uint32_t>(r_.streamChannel)));
  }
  CloseStreamLeftIn(const CloseStreamLeftIn&) = delete;
  CloseStreamLeftIn& operator=(const CloseStreamLeftIn&) = delete;

 private:
  TSessionResult& r_;
};

}  // namespace

namespace {

// Whether the result's attempt is still the one its owner waits for. This is
// the one place where the result of an attempt given up or overtaken is
// dropped: a search no longer due; the slot's latest attempt, for a window
// also the window's current one; a login whose box or button still waits for
// it; a playback session the window's list still asks for; a reconnect of a
// window still idle and waiting for it.
bool StillAwaited(const TSessionResult& r) {
  if (r.work == TSessionWork::Search) return SearchAwaited(r.attempt);
  if (r.work == TSessionWork::Config) return ConfigFetchAwaited(r.attempt);
  if (!AttemptCurrent(r.slot, r.attempt)) return false;
  const bool window = r.slot < kWindowSlots;
  if (window && !Wall().Current(r.slot, r.attempt)) return false;
  switch (r.work) {
    case TSessionWork::Login:
      return LoginAwaited(r.slot, r.attempt);
    case TSessionWork::Connect:
      return window;
    case TSessionWork::Playback: {
      if (!window) return false;
      const TPendingPlay& pending = Wall().At(r.slot).pendingPlay;
      return pending.attempt == r.attempt && pending.node;
    }
    case TSessionWork::Reconnect:
      return window && Wall().StateOf(r.slot) == TWallState::Reconnecting;
    default:
      return false;
  }
}

// The workers that hold their window until their result is in.
bool HoldsItsWindow(TSessionWork work) {
  return work == TSessionWork::Connect || work == TSessionWork::Playback || work == TSessionWork::Reconnect;
}

}  // namespace

void SessionResultArrived(LPARAM lParam) {
  std::unique_ptr<TSessionResult> r(reinterpret_cast<TSessionResult*>(lParam));
  if (!r || !ValidSlot(r->slot)) return;
  const CloseStreamLeftIn leftOver(*r);
  if (!StillAwaited(*r)) {
    // The window is free again even when its worker's result goes unused.
    if (HoldsItsWindow(r->work) && r->slot < kWindowSlots) Wall().Done(r->slot, r->attempt);
    return;
  }
  switch (r->work) {
    case TSessionWork::Search:
      SearchReplyArrived(*r);
      return;
    case TSessionWork::Config:
      ConfigFetchArrived(*r);
      return;
    case TSessionWork::Reconnect:
      ReconnectArrived(*r);
      return;
    case TSessionWork::Connect:
      ConnectArrived(*r);
      return;
    case TSessionWork::Playback:
      if (g_playback.sessionArrived) g_playback.sessionArrived(*r);
      return;
    case TSessionWork::Login: {
      // The sink may start another wait for the slot.
      const std::function<void(TSessionResult&)> sink = TakeLoginSink(r->slot);
      sink(*r);
      return;
    }
  }
}

std::string RefusalBoxText(const std::string& errorText) {
  return errorText.empty() ? ui::LoadText("IDM_LOGIN_REFUSED") : errorText;
}

namespace {

// The window's names as the host book gives them for a live channel.
void TakeLiveNames(_CHANNEL_INFO& c, const std::string& host, int channel) {
  c.hostName = MainHostBook()->GetHostNameByIP(host);
  int alarmTime = 0, alarmRecord = 0, bookPort = 0;
  std::string bookPassword;
  c.channelName =
      MainHostBook()->GetChannelSettings(c.hostName, channel, &alarmTime, &alarmRecord, &bookPort, &bookPassword);
}

}  // namespace

int ApplyWindowLogin(int w, int type, const TSessionResult& r) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return 2;
  if (!r.connected || r.login.result < 0) {
    ConnectionErrorBox(c->hostName);
    return 2;
  }
  std::string text;
  ApplyLogin(type, w, r.login, &text);
  if (r.login.result == 0) {
    if (!Touring()) ErrorBox(RefusalBoxText(text));
    return 1;
  }
  return 0;
}

int OpenWindowSession(int w, uint32_t attempt, int channel, const std::string& host, int port,
                      const std::string& password) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || !Wall().Current(w, attempt)) return 1;
  c->session = NewSessionSocket();
  if (!c->session) {
    ConnectionErrorBox(c->hostName);
    return 2;
  }
  TakeLiveNames(*c, host, channel);

  auto* box = new TConnectProgress(MainWindowForm());
  box->Socket = c->session;
  box->Address = host;
  box->Port = port;
  box->LoginType = proto::kLoginLive;
  box->Password = password;
  box->HostName = ShownName(c->hostName);
  box->Window = w;
  box->Attempt = attempt;
  box->StreamChannel = channel;
  box->SetLabelText([hostText = ShownName(c->hostName), channelText = ShownName(c->channelName)] {
    return ui::LoadText("ID_PROGRESS_LC3") + " " + hostText + " : " + channelText + " " + ui::LoadText("ID_PROGRESS_LC2");
  });
  box->ShowModal();
  const bool error = box->Error, succeeded = box->Succeeded, cancelled = box->Cancelled;
  const std::string text = box->ErrorText;
  std::unique_ptr<TSessionResult> opened = std::move(box->Outcome);
  Free(box);
  if (cancelled) {
    CloseWindowSession(w);
    return 1;
  }
  if (error) {
    c->session.reset();
    return 2;
  }
  if (succeeded) {
    Wall().At(w).opened = std::move(opened);
    return 0;
  }
  ErrorBox(RefusalBoxText(text));
  c->session.reset();
  return 1;
}

namespace {

// Connect, login and the file request of a playback session, away from the
// window thread.
void PlaybackWorker(std::unique_ptr<TSessionResult> r, std::string host, int port, std::string password,
                    uint32_t fileTag, HWND to) {
  if (ConnectAndLogIn(*r, host, port, proto::kLoginPlayback, password)) {
    uint8_t request[korvex::kFileRequestSize];
    korvex::EncodeFileRequest(korvex::FILEREQUEST{korvex::kCmdPlaybackFile, fileTag}, request);
    uint8_t reply[korvex::kFileReplySize] = {};
    r->fileAccepted = SendAll(r->socket->Get(), request, sizeof request) &&
                      RecvAllWithin(r->socket->Get(), reply, sizeof reply) && korvex::IsPlaybackFileAccepted(reply);
  }
  PostSessionResult(to, std::move(r));
}

}  // namespace

uint32_t BeginPlaybackSession(int w, const std::string& host, int port, const std::string& password,
                              uint32_t fileTag) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || !MainWindowForm()) return 0;
  const uint32_t attempt = Wall().Take(w, TWallCaller::Playback);
  if (attempt == 0) return 0;
  c->hostName = AdminHostName;
  c->channelName.clear();
  auto r = std::make_unique<TSessionResult>();
  r->work = TSessionWork::Playback;
  r->slot = w;
  r->attempt = attempt;
  std::thread(PlaybackWorker, std::move(r), host, port, password, fileTag, MainWindowHandle()).detach();
  return attempt;
}

namespace {

// Steps after the reply of a stream open: checked and kept on the window.
bool ApplyStreamReply(int w, const uint8_t reply[proto::kStreamReplySize], bool quiet) {
  _CHANNEL_INFO& c = *GetChannelInfo(w);
  // A stream that cannot be opened always says so, whatever the reason.
  auto streamError = [quiet] {
    if (!quiet && !Touring()) ui::ShowBoxById(ui::BoxKind::Error, "IDM_M68");
    return false;
  };
  proto::STREAMREPLY r;
  if (!proto::DecodeStreamReply(reply, proto::kStreamReplySize, &r) || r.header.command != proto::kCmdStreamReply) {
    streamError();
    CloseWindowSession(w);
    return false;
  }
  c.audio = r.audio;
  c.quality = r.quality;
  c.frameRate = r.frame_rate;
  c.videoStandard = r.standard;
  c.resolution = r.resolution;
  c.transportByte = r.transport;
  if (c.videoStandard != VideoStandardSetting()) {
    if (!Touring()) OtherStandardBox(w);
    return false;
  }
  switch (r.transport) {
    case proto::kTransportTcp:
    case proto::kTransportUdp:
      return true;
    case proto::kTransportMulticast: {
      c.multicastGroup = r.group;
      c.multicastPort = r.port;
      const std::string group = proto::GroupText(r.group);
      return (c.multicast.Create() && c.multicast.BindPort(r.port) && c.multicast.JoinGroup(group.c_str())) ||
             streamError();
    }
    default:
      return streamError();
  }
}

}  // namespace

void OtherStandardBox(int w) {
  // The box is modal: reconnects and playbacks that come back meanwhile
  // would otherwise stack one more box each.
  TWallWindow* x = Wall().Window(w);
  if (x && x->standardBoxShown) return;
  if (x) x->standardBoxShown = true;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M122");
  if (x) x->standardBoxShown = false;
}

void CloseStream(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  // No keep-alive may follow the close.
  RemoveKeepAlive(w);
  SendStreamRequest(*c, proto::MakeStreamClose(c->sessionByte, static_cast<uint32_t>(c->channelAsked)));
}

namespace {

// A window that will not show the stream its open got: a stream the recorder
// started is closed before the sockets go.
void GiveUpOpenedStream(int w, const uint8_t reply[proto::kStreamReplySize]) {
  if (StreamStarted(reply)) CloseStream(w);
  CloseWindowSession(w);
}

}  // namespace

void ApplyOsd(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || c->playerHandle < 0) return;
  std::string quality[6];
  for (int i = 0; i < 6; ++i) quality[i] = ui::LoadText("IDS_OSD_L" + std::to_string(i + 1));
  int mask = 0;
  TBookNode root = MainHostBook()->Root();
  if (root) mask = root.AttributeIntDef("OSD", 0);
  const std::string host = c->hostName;
  const std::string channelText =
      c->channelName + quality[5] + (c->quality >= 0 && c->quality <= 4 ? quality[c->quality] : std::string());
  YarrowerSendCommand(c->playerHandle, kCmdHostText, reinterpret_cast<INT_PTR>(host.c_str()));
  YarrowerSendCommand(c->playerHandle, kCmdChannelText, reinterpret_cast<INT_PTR>(channelText.c_str()));
  YarrowerSendCommand(c->playerHandle, kCmdOverlayMask, mask);
}

bool StartPlayer(int w, bool live) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return false;
  SOCKET s = INVALID_SOCKET;
  int mode = kModePlayback;
  if (!live) {
    s = c->session ? c->session->Get() : INVALID_SOCKET;
  } else if (c->transportByte == proto::kTransportTcp) {
    s = c->session ? c->session->Get() : INVALID_SOCKET;
    mode = kModeLiveTcp;
  } else if (c->transportByte == proto::kTransportUdp) {
    s = c->udp.Socket();
    mode = kModeLiveUdp;
  } else {
    s = c->multicast.Socket();
    mode = kModeLiveMulticast;
  }
  const int handle = NetOpenPlayer(w, static_cast<UINT_PTR>(s), mode, WallPanelHandle(), c->frameRate);
  c->playerHandle = handle;
  if (handle < 0) return false;
  // A datagram stream needs no TCP session.
  if (mode == kModeLiveMulticast || mode == kModeLiveUdp) c->session.reset();
  Wall().PlayerOpened(w, IsLiveMode(mode));
  if (mode == kModeLiveUdp || mode == kModeLiveMulticast) {
    TKeepAliveTarget alive;
    alive.socket = c->udp.Socket();
    alive.peer = c->udp.Peer;
    alive.session = c->sessionByte;
    alive.channel = static_cast<uint32_t>(c->channelAsked);
    alive.transport = c->transportByte;
    AddKeepAlive(w, alive);
  }
  c->speed = 0;
  c->mode = mode;
  if (Float) Float->fcSpeedBtn->SetHint("X1");
  ApplyOsd(w);
  // A playback's player learns the file's length, so that it knows its end.
  YarrowerSendCommand(handle, kCmdRun, mode == kModePlayback ? static_cast<INT_PTR>(c->playFileSize) : 0);
  if (TalkRunning()) {
    const _CHANNEL_INFO* f = GetChannelInfo(FocusWindow);
    if (f && f->playerHandle >= 0) YarrowerSendCommand(f->playerHandle, kCmdVolume, -10000);
  }
  return true;
}

void ClosePlayer(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || c->playerHandle < 0) return;
  StopRecording(w);
  const int handle = c->playerHandle;
  c->playerHandle = -1;
  Sleep(50);
  NetClosePlayer(handle);
  c->mute = 0;
  Wall().PlayerClosed(w);
  c->mode = kModeNone;
}

void CloseWindowSession(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  // The keep-alives stop before the sockets they go out on close.
  RemoveKeepAlive(w);
  c->multicast.Close();
  c->udp.Close();
  if (c->session) shutdown(c->session->Get(), SD_BOTH);
  c->session.reset();
  SetLight(w, clNone);
}

namespace {

// Connect, login, datagram socket and stream open of a reconnect, away from
// the window thread; what it got goes back to the main window.
void ReconnectWorker(std::unique_ptr<TSessionResult> r, std::string address, int port, std::string password,
                     int channel, HWND to) {
  if (ConnectAndLogIn(*r, address, port, proto::kLoginLive, password))
    OpenWorkerStream(*r, r->slot, address, port, channel);
  PostSessionResult(to, std::move(r));
}

void ReconnectArrived(TSessionResult& r) {
  const int w = r.slot;
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!MainWindowForm()) return;
  // The window stays the reconnect's while it is pending; a box shown for
  // this attempt (the other video standard) does not hold up the next one.
  Wall().Done(w, r.attempt);
  if (!r.connected) return;
  ApplyLogin(proto::kLoginLive, w, r.login, nullptr);
  if (r.login.result != 1 || !r.udp) return;
  c->session = r.socket;
  c->udp.Take(*r.udp);
  c->channelAsked = c->channel;
  if (!ApplyStreamReply(w, r.streamReply, true)) {
    GiveUpOpenedStream(w, r.streamReply);
    return;
  }
  if (!StartPlayer(w, true)) {
    CloseStream(w);
    CloseWindowSession(w);
    return;
  }
  SetLight(w, Touring() ? kLampTour : kLampLive);
  MainHostBook()->AddMonitorState("0", "0", c->address, c->channel, 1);
  AlarmWindowBack(w);
  WindowReconnectDone(w);
}

}  // namespace

bool ReconnectWindow(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return false;
  if (!Unopened(Wall().StateOf(w))) return true;
  // A reconnect still under way, or the window given to another caller's connect.
  const uint32_t attempt = Wall().Take(w, TWallCaller::Reconnect);
  if (attempt == 0) return false;
  auto r = std::make_unique<TSessionResult>();
  r->work = TSessionWork::Reconnect;
  r->slot = w;
  r->attempt = attempt;
  std::thread(ReconnectWorker, std::move(r), std::string(c->address), c->port, std::string(c->password), c->channel,
              MainWindowHandle())
      .detach();
  return false;
}

namespace {

class WaitCursor {
 public:
  WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
  ~WaitCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }
};

}  // namespace

namespace {

// What a reconnect of the window connects to.
void KeepForReconnect(_CHANNEL_INFO& c, const std::string& host, int port, const std::string& password, int channel) {
  // A longer password is cut to the field.
  CopyText(c.password, sizeof c.password, password);
  CopyText(c.address, sizeof c.address, host);
  c.port = port;
  c.channel = channel;
}

// A stream-open reply lost on the way is no answer from the recorder: the
// window tries again as a dropped stream does, when the wall reconnects on its
// own, whoever asked for it. A tour's step moves on to its next channel instead.
bool KeepUnansweredForReconnect(int w, bool streamAnswered, const std::string& host, int port,
                                const std::string& password, int channel) {
  if (streamAnswered || !AutoReconnects() || Touring()) return false;
  CloseWindowSession(w);
  KeepForReconnect(*GetChannelInfo(w), host, port, password, channel);
  WindowReconnectStarted(w);
  return true;
}

// The steps after the stream opened, with or without the progress box.
int FinishConnect(int w, const std::string& host, int port, const std::string& password, int channel) {
  if (!StartPlayer(w, true)) {
    if (!Touring()) ui::ShowBoxById(ui::BoxKind::Error, "IDM_M78");
    CloseStream(w);
    CloseWindowSession(w);
    return 1;
  }
  RestartIdleCount(!Touring());
  SetLight(w, Touring() ? kLampTour : kLampLive);
  MainHostBook()->AddMonitorState("0", "0", host, channel, 1);
  KeepForReconnect(*GetChannelInfo(w), host, port, password, channel);
  return 0;
}

int BeginQuietConnect(int w, uint32_t attempt, const std::string& host, int port, const std::string& password,
                      int channel) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || !MainWindowForm()) return 1;
  TakeLiveNames(*c, host, channel);
  Wall().At(w).quiet = TQuietConnect{host, password, port, channel};
  auto r = std::make_unique<TSessionResult>();
  r->work = TSessionWork::Connect;
  r->slot = w;
  r->attempt = attempt;
  std::thread(ReconnectWorker, std::move(r), host, port, password, channel, MainWindowHandle()).detach();
  return 0;
}

// 0 live, 1 refused or no stream, 2 no connection (its box shown);
// *reconnecting when the window was kept for a reconnect.
int ConnectArrivedLive(TSessionResult& r, bool* reconnecting) {
  const int w = r.slot;
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c || w >= kWindowSlots || !MainWindowForm()) return 1;
  const TQuietConnect q = Wall().At(w).quiet;
  const int login = ApplyWindowLogin(w, proto::kLoginLive, r);
  if (login != 0) return login;
  if (!r.udp) return 1;
  c->session = r.socket;
  c->udp.Take(*r.udp);
  c->channelAsked = q.channel;
  if (KeepUnansweredForReconnect(w, r.streamAnswered, q.host, q.port, q.password, q.channel)) {
    *reconnecting = true;
    return 1;
  }
  if (!ApplyStreamReply(w, r.streamReply, false)) {
    GiveUpOpenedStream(w, r.streamReply);
    return 1;
  }
  return FinishConnect(w, q.host, q.port, q.password, q.channel) == 0 ? 0 : 1;
}

// A window an alarm opened starts its recording once it is live; a tour's
// step goes on once the window is free of the attempt.
void ConnectArrived(TSessionResult& r) {
  int result = 1;
  {
    const TWallAttemptScope scope(r.slot, r.attempt);
    bool reconnecting = false;
    result = ConnectArrivedLive(r, &reconnecting);
    AlarmConnectEnded(r.slot, result == 0       ? TAlarmConnectEnd::Live
                              : reconnecting    ? TAlarmConnectEnd::Reconnecting
                                                : TAlarmConnectEnd::Failed);
  }
  TourWindowConnectEnded(r.slot, r.attempt, result);
}

}  // namespace

int ConnectWindow(int w, TWallCaller caller, const std::string& host, int port, const std::string& password,
                  int channel, bool quiet) {
  WaitCursor cursor;
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return 1;
  const uint32_t attempt = Wall().Take(w, caller);
  if (attempt == 0) return 1;
  // The host book's own text names the window's recorder everywhere; only the
  // sockets resolve it to an address, on the workers.
  if (quiet || Touring()) return BeginQuietConnect(w, attempt, host, port, password, channel);
  // The window stays taken through the box and whatever boxes follow it.
  const TWallAttemptScope scope(w, attempt);
  const int session = OpenWindowSession(w, attempt, channel, host, port, password);
  std::unique_ptr<TSessionResult> opened = std::move(Wall().At(w).opened);
  if (session != 0) return session;
  // The progress box's worker opened the stream with the login; without its
  // datagram socket there is no stream to show.
  if (!opened || !opened->udp) {
    CloseWindowSession(w);
    return 3;
  }
  c->udp.Take(*opened->udp);
  c->channelAsked = channel;
  if (KeepUnansweredForReconnect(w, opened->streamAnswered, host, port, password, channel)) return 1;
  if (!ApplyStreamReply(w, opened->streamReply, false)) {
    GiveUpOpenedStream(w, opened->streamReply);
    return 1;
  }
  return FinishConnect(w, host, port, password, channel);
}

void DisconnectWindow(int w) {
  _CHANNEL_INFO* c = GetChannelInfo(w);
  if (!c) return;
  if (c->alarmState == kAlarmRecording || c->alarmState == kAlarmFlagged) EndAlarmRecording(w);
  if (c->alarmState == kAlarmOpened) {
    StopAlarmTimer(w);
    if (Float) Float->Hide();
    if (FmPTZPresetBar) FmPTZPresetBar->Hide();
    SetFocusWindow(w);
  }
  c->alarmState = kAlarmNone;
  StopRecording(w);
  if (c->playerHandle >= 0 && c->playerHandle < kWindowSlots) YarrowerSendCommand(c->playerHandle, kCmdStop, 0);
  if (c->IsLive()) CloseStream(w);
  MainHostBook()->AddMonitorState(c->hostName, c->channelName, "0", 0, -1);
  CloseWindowSession(w);
  ClosePlayer(w);
  SetLight(w, clNone);
  // A black window over the whole screen would hide the wall.
  LeaveFullScreenOf(w);
}

void SetPlaybackHooks(TPlaybackHooks hooks) { g_playback = std::move(hooks); }

void RefreshAllOsd() {
  for (int w = 0; w < WindowCount && w < kWindowSlots; ++w) {
    if (!Unopened(Wall().StateOf(w))) ApplyOsd(w);
  }
}

void ShutdownPlayers() {
  for (int w = 0; w < kWindowSlots; ++w) {
    _CHANNEL_INFO& c = *GetChannelInfo(w);
    CloseWindowSession(w);
    if (c.playerHandle >= 0) {
      NetClosePlayer(c.playerHandle);
      c.playerHandle = -1;
    }
    Wall().PlayerClosed(w);
  }
  YarrowerCleanup();
}

int FindWindowByPlayer(int handle) {
  for (int w = 0; w < kWindowSlots; ++w) {
    if (GetChannelInfo(w)->playerHandle == handle) return w;
  }
  return -1;
}

namespace {

bool OtherWindowLive(int w) {
  for (int o = 0; o < kWindowSlots; ++o) {
    if (o != w && Wall().StateOf(o) == TWallState::Live) return true;
  }
  return false;
}

}  // namespace

void PlayEnded(int reason, int handle) {
  const int w = FindWindowByPlayer(handle);
  if (w < 0 || Touring() || reason < 1 || reason > 3) return;
  if (g_playback.streamEnded && g_playback.streamEnded(w, reason)) return;
  _CHANNEL_INFO& c = *GetChannelInfo(w);
  if (FullScreenOn) ToggleFullScreen(FocusWindow);
  if (Float) Float->Hide();
  if (FmPTZPresetBar) FmPTZPresetBar->Hide();
  const bool wasLive = Wall().StateOf(w) == TWallState::Live;
  if (wasLive) MainHostBook()->AddMonitorState(c.hostName, c.channelName, "0", 0, -1);
  if (TourHeld() && !OtherWindowLive(w)) StopCameraTour();
  const bool reconnect = wasLive && AutoReconnects();
  // The alarm ends here, not through the player's close, whose recording
  // stop would disconnect the window a second time. A window that comes
  // back carries its alarm recording on for the rest of the alarm's time.
  if (c.alarmState != kAlarmNone) {
    if (reconnect) {
      AlarmHoldAtStreamEnd(w);
    } else {
      EndAlarmAtStreamEnd(w);
    }
  }
  CloseWindowSession(w);
  ClosePlayer(w);
  if (reconnect) {
    WindowReconnectStarted(w);
    return;
  }
  static const char* const kReason[] = {"IDM_M13", "IDM_M14", "IDM_M15"};
  ui::ShowBox(ui::BoxKind::Error,
              std::to_string(w + 1) + " " + ui::LoadText("IDM_M16") + "\n" + ui::LoadText(kReason[reason - 1]));
}
