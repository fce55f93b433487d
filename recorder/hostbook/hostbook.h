// Korvex's host book: the recorders and their channels in "Korvex.xml",
// held by the main window's book document for the whole run, with the lookups
// and the live-view counters the client runs on it.
//
// Every change is written back to the file before the call returns, except
// the live-view counters of connects and disconnects: those are written by a
// saver thread, the latest book each time, so a connect waits neither for the
// file nor for its text (it takes a snapshot of the book); Flush (and the book's end) waits until they are in it. Failures
// of the book itself (an entry without an attribute that is read, a number
// that is not a number, a file that cannot be written) never throw: the call
// gives its "not found" result and LastError() says what was wrong, so the
// caller can show it. LastError() is empty after a call that went well.
//
// Texts are ANSI, as the window table keeps them; names are compared with the
// document's own characters, so a name the ANSI code page cannot carry never
// matches by accident.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recorder/hostbook/bookdoc.h"

// The channel number that stands for all channels of a recorder.
constexpr int kAllChannels = 128;

// The caption that stands for all channels ("ID_MONITORCONNECT_LC3").
std::string AllChannelsCaption();
// The name of a new channel with index i: the "IDS_HOSTSET_CHANNEL" text and i + 1.
std::string NewChannelName(int i);

// Root attributes the main window reads at start-up.
struct THostBookSettings {
  int DisconnectTicks = 0;    // idle-timer ticks of 30 s, 0 = never
  int AutoReconnectOn = 1;
  int VideoFormatValue = 0;   // 0 PAL, 1 NTSC
};

// The window side of the operations, set by the main window.
struct THostBookHooks {
  // A channel's live counter changed: the e-map view, when open, redraws the marker.
  std::function<void(int hostIndex, int channelIndex)> ChannelStateChanged;
  // Disconnect every live window that shows this host's channel.
  std::function<void(const std::string& hostName, const std::string& channelName)> DisconnectByName;
  // Connect the first idle window to the channel (focus it first); true when it connected.
  // Without an idle window it shows "IDM_M79" itself and gives false.
  std::function<bool(const std::string& hostIP, int port, const std::string& password, int channelIndex)>
      ConnectChannel;
  // A write of SaveLater failed, the first since the last write that went
  // well (SaveFailure says why). Called on the saver's thread: set it before
  // the first save.
  std::function<void()> SaveFailed;
};

class THostBook {
 public:
  explicit THostBook(TBookDocument& doc);
  // Writes what is still to be written.
  ~THostBook();
  THostBook(const THostBook&) = delete;
  THostBook& operator=(const THostBook&) = delete;

  // "Korvex.xml" in the program's folder.
  static std::string DefaultFileName();

  // Opens the book into the document; false when the file is missing,
  // unreadable or has no root element.
  bool Load(const std::string& fileName);
  // The root's DisconnectTime (required), AutoReconnect and VideoFormat.
  bool ReadSettings(THostBookSettings& out);
  // Writes the whole document back to its file.
  bool Save();
  // The same, done by the saver thread: returns once a snapshot of the
  // document is taken, false when none could be (LastError says why). A later
  // Save or SaveLater supersedes a write not yet done.
  bool SaveLater();
  // Waits until every SaveLater is in the file; false when the last write
  // failed (LastError says why).
  bool Flush();
  // Why the writes fail, from the first failed one since the last that went
  // well; "" while they go well.
  std::string SaveFailure() const;

  TBookDocument& Document() { return doc_; }
  TBookNode Root() const { return doc_.DocumentElement(); }
  const std::string& LastError() const { return error_; }

  THostBookHooks Hooks;

  // Port and password of the first host named hostName, and the channel's
  // alarm settings. Returns its channel name; the all-channels caption with
  // zero alarm values for channel 128; "0" for a channel the host does not
  // have (alarm values untouched); "" when no host has that name (nothing set).
  std::string GetChannelSettings(const std::string& hostName, int channel, int* alarmRecordTime, int* alarmRecord,
                                 int* port, std::string* password);
  // The name of the first host at ip; "" when none.
  std::string GetHostNameByIP(const std::string& ip);
  // The first host at ip: its port and password, and the index of its first
  // channel (among 0 to num - 1) named channelName, num when none is.
  // false, with nothing set, when no host is at ip.
  bool FindHostChannel(const std::string& ip, const std::string& channelName, int* port, int* channelIndex,
                       std::string* password);
  // The index of the first host named hostName and its channel's index as FindHostChannel.
  bool GetHostChannelIndex(const std::string& hostName, const std::string& channelName, int* hostIndex,
                           int* channelIndex);
  // Adds delta to one channel's count of live windows, saves (SaveLater), and tells
  // Hooks.ChannelStateChanged. hostName and channelName "0" select the host
  // by hostIP and the channel by number; otherwise both go by name (a channel
  // name that is not found counts on the channel number). Nothing happens
  // for channel 128 or the all-channels caption. true when a count changed.
  bool AddMonitorState(const std::string& hostName, const std::string& channelName, const std::string& hostIP,
                       int channel, int delta);
  // Every channel's live count becomes 0; saves when one was not 0 already
  // (or the book was read from the copy beside a broken file), through the
  // saver's thread as the counters' other writes, and leaves the file
  // untouched otherwise.
  bool ResetMonitorStates();
  // When the host at hostIndex is one of tourHosts, disconnects its channels
  // that are on view (through Hooks.DisconnectByName). The caller stops the
  // tour's per-host timer first. Returns the number of channels disconnected.
  int CloseHostWindows(int hostIndex, const std::vector<std::string>& tourHosts);
  // The channel count of the first host named hostName into adminChannelCount;
  // false, leaving it as it was, for an empty name or no such host.
  bool LoadAdminChannelCount(const std::string& hostName, int* adminChannelCount);
  // The e-map's connect of one channel marker: finds the channel by address
  // and name and connects an idle window with the password the operator typed.
  bool MapConnectChannel(const std::string& hostIP, const std::string& channelName, const std::string& password);
  // The e-map's disconnect: every live window of that channel. Always true.
  bool MapDisconnectChannel(const std::string& hostName, const std::string& channelName);

  // Appends a recorder with num channels, every attribute set as for a new
  // entry; saves. Returns the new element (null when it could not be added).
  TBookNode AddHost(const std::string& name, const std::string& ip, int port, const std::string& password,
                   const std::string& admin, int num);

 private:
  TBookNode HostByName(const std::string& name, int* index);
  TBookNode HostByIP(const std::string& ip, int* index);
  bool ReadInt(const TBookNode& node, const char* attr, int& out);
  bool ReadChannelCount(const TBookNode& host, int& num);
  bool ReadText(const TBookNode& node, const char* attr, std::string& out);
  bool ChannelIndexByName(const TBookNode& host, const std::string& channelName, int& index, bool* found = nullptr);
  bool Fail(const std::string& what);

  class Saver;

  TBookDocument& doc_;
  std::string error_;
  std::unique_ptr<Saver> saver_;
};
