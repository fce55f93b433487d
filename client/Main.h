// The main window of Korvex: the video wall, the tool buttons, the clock and
// the status panel of the administrator session.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "client/Adminsession.h"
#include "client/Alarmrecord.h"
#include "client/Channelinfo.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "recorder/hostbook/hostbook.h"
#include "client/Udp.h"
#include "client/controls/Kpcoolprogressbar.h"
#include "suite/messages.h"
#include "ui/ui.h"

class TLightBtn;
class TFormMapView;
class TFormDown;
class TF_FramePlay;
struct TSessionResult;

// Set once the user confirmed the exit; the keep-alive threads end on it.
extern std::atomic<bool> ProgramExiting;

// The operator chose to end rather than start on the copy of a broken host
// book: the start ends without a further box.
struct EStartDeclined : std::exception {
  const char* what() const noexcept override { return "start declined"; }
};

class TMainForm : public TForm {
 public:
  explicit TMainForm(TComponent* AOwner);
  ~TMainForm() override;

  // ---- controls
  TImage* fcImage;
  TPanel* PnlVideoParent;
  TfcImageBtn* SingleBtn;
  TfcImageBtn* Split4Btn;
  TfcImageBtn* Split6Btn;
  TfcImageBtn* Split9Btn;
  TfcImageBtn* ChannelBtn[kWindowSlots];   // Channel1Btn .. Channel9Btn
  TLightBtn* LightBtn[kWindowSlots];       // Light1Btn .. Light9Btn
  TfcImageBtn* RemoteConnectBtn;
  TfcImageBtn* RemoteConfigBtn;
  TfcImageBtn* RemoteTalkBtn;
  TfcImageBtn* RemotePlayBtn;
  TfcImageBtn* RemoteUpdateBtn;
  TfcImageBtn* RemoteResetBtn;
  TfcImageBtn* LocalConfigBtn;
  TfcImageBtn* BrenvikBtn;
  TfcImageBtn* KestrumBtn;
  TfcImageBtn* NetBackupBtn;
  TfcImageBtn* MapConnectBtn;
  TfcImageBtn* CircleMonitorBtn;
  TfcImageBtn* PowerBtn;
  TLabel* timeLabel;
  TLabel* dateLabel;
  TLabel* weekLabel;
  TLabel* HostLable;  // name of the recorder of the administrator session
  TPanel* StatusPanel;
  TLabel* AlarmInfo;
  TLabel* ChannelInfo;
  TLabel* DiskInfo;
  TLabel* RunInfo;
  TLabel* UserInfo;
  TLabel* DiskUsedLabel1;
  TKpCoolProgressBar* DiskUsedBar;
  TListView* ChannelStatusLV;
  TListView* UserMessageLV;

  TPopupMenu* MonitorPopMenu;
  TMenuItem *Connect, *Disconnect, *StartPlayBack, *StopPlayBack;
  TPopupMenu* RemoteConfigMenu;
  TMenuItem *RemoteSysConfig, *RemoteRecordConfig, *MnuPTZPreset, *MnuSetDefault, *MnuRemoteRecord,
      *MnuExternSwitch, *MnuSplitMode, *MnuWEBUpgrade, *RemoteLogMenu, *RemoteSysInfo;
  TPopupMenu* LocalConfigMenu;
  TMenuItem *MenuItem1, *LocalSet, *DisconnectTime, *CirclePlayTime, *MapSet, *OSDSet, *VideoFormat,
      *SetThirdSoft, *LocalVersion, *LocalLog, *ThirdSoft;
  TPopupMenu* PlayMenu;
  TMenuItem *RemotePlay, *FramePlay;

  TTimer* LightTimer;
  TTimer* TimeCount;
  TTimer* UpTrackTime;
  TTimer* Tdisconnect;
  TTimer* CircleTotalTime;
  TTimer* CircleHostTime;
  TTimer* TmReconnect;
  TTimer* Timer_UdpHeartBeat;
  TTimer* Timer_MCastHeartBeat;
  TTimer* TmFrame;

  TBookDocument* XMLDocument;

  // ---- state
  TBookNode HostBookRoot;
  std::unique_ptr<THostBook> HostBook;  // operations on XMLDocument
  int DisconnectTicks = 0;
  int AutoReconnectOn = 1;
  int VideoFormatValue = 0;
  TUdpServer* UdpServer = nullptr;
  bool Touring = false;
  bool TourSuspended = false;
  bool MapViewOpen = false;
  bool Talking = false;
  bool NoAutoReconnect = false;
  int ReconnectCount = 0;
  int SavedFocusWindow = 0;
  int FrameSession = 0;
  int TalkHandle = 0;
  int TourTicks = 0;
  // Idle disconnect: the mouse library's value at the last look and the ticks
  // without a change since.
  int LastMouseActivity = 0;
  int IdleTicks = 0;
  // The alarm inputs last reported active by the administered recorder.
  uint16_t AlarmInputMask = 0;

  // ---- status reports (MainStatus.cpp)
  TListView* RemoteAlarmLV = nullptr;
  TListView* RemoteLogLV = nullptr;
  TLabel* DiskUsedLabel = nullptr;     // used percentage
  TLabel* DiskContainLabel = nullptr;  // capacity
  int AlarmRowCount = 0;
  int LogRowCount = 0;
  bool ChannelListBuilt = false;
  void CreateStatusLists();
  // StartStatusReport's part: the alarm and log lists and their counters, the channel list built flag.
  void ResetStatusLists();
  // At a login: the listener hears that recorder only.
  void StartStatusListener();
  void ApplyStatusReports(proto::NotifyBacklog&& b);

  // ---- alarm-linked recording (Alarmrecord.cpp)
  struct TAlarmWork {
    bool notice;  // true: WM_ALARM_INPUT for input `index`; false: window `index`'s alarm timer
    int index;
  };
  void BindAlarmHandlers();
  void QueueAlarmWork(const TAlarmWork& work);
  void OnAlarmNotice(int input);
  bool OnAlarmChannel(int channel, int recordTime, bool flagOnly);
  // The quiet connect of a window an alarm opened has ended.
  void AlarmWindowConnected(int w, TAlarmConnectEnd end);
  void EndAlarmRecord(int w);
  // The stream of window w ended during its alarm recording and w is to be
  // reconnected: the file so far is finished, and the alarm goes on for the
  // rest of its time in a new file once w is live again.
  void HoldAlarmAtStreamEnd(int w);
  // Window w is live again after its reconnect.
  void AlarmWindowReconnected(int w);

  // ---- handlers
  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void PowerBtnClick(TObject* Sender);
  void SingleBtnClick(TObject* Sender);
  void Split4BtnClick(TObject* Sender);
  void Split6BtnClick(TObject* Sender);
  void Split9BtnClick(TObject* Sender);
  void ChannelBtnClick(TObject* Sender);
  void PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void LocalConfigBtnClick(TObject* Sender);
  void BrenvikBtnClick(TObject* Sender);
  void KestrumBtnClick(TObject* Sender);
  void fcImageDblClick(TObject* Sender);
  void TimeCountTimer(TObject* Sender);
  void LightTimerTimer(TObject* Sender);
  void LocalSetClick(TObject* Sender);
  void LocalLogClick(TObject* Sender);
  void MapSetClick(TObject* Sender);
  void MapConnectBtnClick(TObject* Sender);
  void NetBackupBtnClick(TObject* Sender);
  void ConnectClick(TObject* Sender);
  void DisconnectClick(TObject* Sender);
  void TmReconnectTimer(TObject* Sender);
  // Window w is live again: its reconnect mark goes, and the timer with the last one.
  // Window w waits to reconnect, until ReconnectDone; its button's hint says so.
  void ReconnectStarted(int w);
  void ReconnectDone(int w);
  void ShowReconnecting(int w);
  // administrator session
  void RemoteConnectBtnClick(TObject* Sender);
  void RemoteConfigBtnClick(TObject* Sender);
  void RemoteSysConfigClick(TObject* Sender);
  void RemoteRecordConfigClick(TObject* Sender);
  void RemoteResetBtnClick(TObject* Sender);
  void MnuSetDefaultClick(TObject* Sender);
  void BindAdminHandlers();
  // The connect button's logout: the session ended, the window tells so.
  void LogOutAdministrator();
  // The session broke off during an exchange (RemoteHost.OnLost).
  void AdminSessionLost();
  // True once after a lost session whose box has not been shown yet.
  bool TakeSessionLostNotice();
  // The recorder's information, logs, switches and manual recording.
  void RemoteSysInfoClick(TObject* Sender);
  void RemoteLogMenuClick(TObject* Sender);
  void MnuExternSwitchClick(TObject* Sender);
  void MnuRemoteRecordClick(TObject* Sender);
  void RemoteUpdateBtnClick(TObject* Sender);
  void MnuWEBUpgradeClick(TObject* Sender);
  void BindRecorderStateHandlers();
  // remote playback
  void RemotePlayClick(TObject* Sender);
  void StartPlayBackClick(TObject* Sender);
  void StopPlayBackClick(TObject* Sender);
  void UpTrackTimeTimer(TObject* Sender);
  void PnlVideoParentDblClick(TObject* Sender);

  // The recorder's status reports start and the status lists are emptied;
  // the administrator session's exchanges are in client/Adminsession.h.
  void StartStatusReport();

  // Korvex's own settings (local menu), the operator's program, idle disconnect.
  void DisconnectTimeClick(TObject* Sender);
  void OSDSetClick(TObject* Sender);
  void VideoFormatClick(TObject* Sender);
  void LocalVersionClick(TObject* Sender);
  void ThirdSoftClick(TObject* Sender);
  void SetThirdSoftClick(TObject* Sender);
  void TdisconnectTimer(TObject* Sender);
  // A login or live connection: the idle count starts from the mouse's
  // present value; with startTimer the idle timer runs when a limit is set.
  void ResetIdleCount(bool startTimer = true);

  // Sets every text of the window from the open string section.
  void ApplyStateTexts();

  // ---- frame view (MainFrame.cpp, StartFrame.*, F_FramePlay.*)
  TF_FramePlay* FramePlayForm = nullptr;
  void FramePlayClick(TObject* Sender);
  void RemotePlayBtnClick(TObject* Sender);
  void TmFrameTimer(TObject* Sender);
  // The start dialog's OK: login, datagram socket and stream open; false
  // (after its box, where there is one) when the view cannot start.
  bool ConnectFrameView(const std::string& ip, int port, const std::string& password, uint32_t mask);
  // The close request on the stream's transport; the keep-alive stops.
  void CloseFrameStream();
  void BindFrameHandlers();

  // ---- talk (MainTalk.cpp)
  std::shared_ptr<TSessionSocket> TalkSocket;
  // The talk session's connect and login run on a worker: true from the
  // press until its result is applied or given up.
  bool TalkConnecting = false;
  void RemoteTalkBtnClick(TObject* Sender);
  void StartTalking();
  // The worker's result, on the window thread: the engine starts or a box
  // says why not.
  void TalkLoginArrived(TSessionResult& r);
  // A talk connect under way is given up: its result changes nothing.
  void AbandonTalkConnect();
  // The button, a talk notice and the administrator logout end a talk here.
  void StopTalking();
  void OnTalkNotice(int reason);
  void BindTalkHandlers();

  // ---- camera tour (MainTour.cpp)
  int TourIndex = 0;       // the host element the tour shows
  int TourSavedSplit = 0;  // the layout to restore at the stop
  void CircleMonitorBtnClick(TObject* Sender);
  void CirclePlayTimeClick(TObject* Sender);
  void CircleTotalTimeTimer(TObject* Sender);
  void CircleHostTimeTimer(TObject* Sender);
  void StartTour(int first);
  void StopTour();
  void TourStep(int index);
  // false when the file is there but unreadable; the operator was told why.
  bool ReadTourParams();
  bool BuildTourList();
  // An alarm with linked recording: the windows of the tour's host close,
  // the tour stops and waits (the button keeps its touring picture).
  void SuspendTour();
  // An alarm recording ended: once no window is under alarm any more, a
  // suspended tour starts again at the host it showed (passwords asked again).
  void ResumeTour();
  void BindTourHandlers();
  // A tour connect of window w ended (0 live, 1 refused or no stream, 2 no
  // connection): the step waiting for it goes on.
  void TourConnectEnded(int w, uint32_t attempt, int result);

 private:
  // alarm-linked recording
  std::deque<TAlarmWork> alarmWork_;
  bool alarmBusy_ = false;
  // Looks again for windows whose alarm recording waits for the stream's
  // first time (TWallWindow::alarmAwaitingTime) while one still waits.
  TTimer* alarmTimeWait_ = nullptr;
  void StartAwaitedAlarmRecordings();
  // The alarm of a held window ends before it came back; `told` writes the
  // local event log's word that the recording was cut short.
  void EndHeldAlarm(int w, bool told);
  // Stops w's alarm recording; a file that got no picture is removed, and
  // the local event log says so.
  void StopAlarmRecording(int w);
  bool reconnecting_ = false;
  bool sessionLostUntold_ = false;
  void CreateControls();
  void CreateMenus();
  void CreateTimers();
  void BindSettingsHandlers();
  void OpenHostBook();
  // The host book's hooks into the e-map and the video wall (MainMap.cpp).
  void BindMapHooks();
  void StartVideoWall();
  // The floating bar's buttons and the sessions' playback results reach the
  // remote playback (MainPlayback.cpp).
  void BindPlaybackHooks();
  void WriteSerialPortDefaults();
  void InstallMessageHandlers();
  void LanguageChanged();
  void StartProgram(const char* file, const char* textId);
};

extern TMainForm* MainForm;
