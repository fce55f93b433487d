// The stored record of a wall window (its TWallWindow, client/Wall.h, holds
// it), the focused window and the layouts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/Udpsock.h"

constexpr int kWindowSlots = 9;

// Window states.
enum { kWindowIdle = 0, kWindowPlayback = 1, kWindowLive = 2, kWindowPlaybackEnded = 3, kWindowPaused = 4 };

// What a window's player was opened for; the number is the engine's open mode.
enum { kModeNone = -1, kModeLiveTcp = 1, kModePlayback = 2, kModeLiveMulticast = 3, kModeLiveUdp = 4 };
inline bool IsLiveMode(int mode) { return mode == kModeLiveTcp || mode == kModeLiveMulticast || mode == kModeLiveUdp; }

// A window's alarm-linked recording: a live window that records, one whose
// light only flags the alarm, and one the alarm opened (recorded, and closed
// when the alarm ends).
enum { kAlarmNone = 0, kAlarmRecording = 1, kAlarmFlagged = 2, kAlarmOpened = 3 };
inline bool AlarmRecords(int alarmState) { return alarmState == kAlarmRecording || alarmState == kAlarmOpened; }

// A live login's kept status: 0 when the channel's camera may not be steered.
constexpr int kLoginNoCamera = 0;

// A window's TCP session; closed when the last holder lets go (a login
// thread may still hold it after the user cancelled).
class TSessionSocket {
 public:
  TSessionSocket() : s_(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
  ~TSessionSocket() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  TSessionSocket(const TSessionSocket&) = delete;
  TSessionSocket& operator=(const TSessionSocket&) = delete;
  SOCKET Get() const { return s_; }
  bool Valid() const { return s_ != INVALID_SOCKET; }

 private:
  SOCKET s_;
};

struct _CHANNEL_INFO {
  std::shared_ptr<TSessionSocket> session;
  TMultiCasting multicast;
  TUdp udp;
  int state = kWindowIdle;
  int playerHandle = -1;
  int mode = kModeNone;
  int alarmState = kAlarmNone;
  int audio = 1;
  int mute = 0;
  int speed = 0;
  int loginStatus = kLoginNoCamera;
  int quality = 0;
  int channelAsked = 0;
  std::string hostName;
  std::string channelName;
  int frameRate = 0;
  int videoStandard = 0;
  int resolution = 0;
  char password[10] = {};
  char address[258] = {};
  int port = 0;
  int channel = 0;
  uint32_t multicastGroup = 0;
  uint16_t multicastPort = 0;
  // How a live window's stream comes (proto::kTransport*), as the stream-open
  // reply chose it.
  uint8_t transportByte = 0xFF;
  uint8_t sessionByte = 0;
  // Remote playback: the file being played and the length of the window's list.
  std::string playType, playQuality, playStart, playEnd;
  uint32_t playDisk = 0;
  uint32_t playFileSize = 0;
  uint32_t playStartTime = 0;
  int playNodeCount = 0;

  bool IsLive() const { return IsLiveMode(mode); }
  bool IsPlayback() const { return mode == kModePlayback; }
};

extern int FocusWindow;
extern int SplitMode;   // 0 one window, 1 four, 2 six, 3 nine
// The windows the player engine started with (1, 4 or 9), and the layout
// button of the last layout chosen (1 one, 2 four, 3 six, 4 nine).
extern int WindowCount;
extern unsigned char LayoutButton;

void SetLayoutOne();
void SetLayoutFour();
void SetLayoutSix();
void SetLayoutNine();
