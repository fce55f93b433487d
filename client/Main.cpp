#include "client/Main.h"

#include "recorder/hostbook/locallog.h"

#include <cstdio>

#include "base/outfile.h"
#include "client/F_admin_connect.h"
#include "client/F_connect_progress.h"
#include "client/F_monitor_connect.h"
#include "client/F_search_condition.h"
#include "client/Floatbar.h"
#include "client/Fullscreen.h"
#include "client/Setalarm.h"
#include "client/Lightbtn.h"
#include "client/Mapview.h"
#include "client/Motionarea.h"
#include "client/Down.h"
#include "client/F_FramePlay.h"
#include "client/Keepalive.h"
#include "client/Liverecord.h"
#include "client/Livesession.h"
#include "client/Wall.h"
#include "client/Mailbox.h"
#include "client/Snapshot.h"
#include "outside/mouse/mouse.h"
#include "outside/yarrow/yarrow.h"
#include "ui/dialogs.h"
#include "ui/docfile.h"
#include "ui/textsource.h"

std::atomic<bool> ProgramExiting{false};
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner, "TMainForm") {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  try {
    // The controls and timers as designed; construction proper follows.
    CreateControls();
    CreateMenus();
    CreateTimers();
    XMLDocument = new TBookDocument(this);
    OnShow = [this](TObject* s) { FormShow(s); };
    Texts.AfterLoad = [this] { ApplyStateTexts(); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    InstallMessageHandlers();

    SetBorderStyle(bsNone);
    SetPosition(poDesigned);
    SetBounds(-2, -2, width_, height_);
    SetClientSize(1026, 770);

    const std::string folder = ui::ProgramFolder();
    for (const char* name : {"Maps", "Mpeg", "Picture"}) {
      if (!ui::DirectoryExists(folder + name)) CreateDirectoryA((folder + name).c_str(), nullptr);
    }

    RemoteConnectBtn->SetEnabled(true);
    UserLevel = 0;
    RemoteConfigBtn->SetEnabled(false);
    RemoteTalkBtn->SetEnabled(false);
    RemoteUpdateBtn->SetEnabled(false);
    RemoteResetBtn->SetEnabled(false);
    RemotePlay->SetEnabled(false);
    LocalConfigBtn->SetEnabled(true);
    BrenvikBtn->SetEnabled(true);
    KestrumBtn->SetEnabled(true);
    NetBackupBtn->SetEnabled(false);
    MapConnectBtn->SetEnabled(true);
    CircleMonitorBtn->SetEnabled(true);
    StatusPanel->Hide();

    OpenHostBook();

    AdminConnected = false;
    Talking = false;
    FrameSession = 0;
    Touring = false;
    FullScreenOn = false;
    MapViewOpen = false;
    AlarmSetHost = L"0";
    AlarmSetChannel = L"0";

    UdpServer = new TUdpServer(Handle());

    if (!HostBook->ResetMonitorStates()) ui::ShowBox(ui::BoxKind::Error, HostBook->LastError());
    if (!CreateLocalLog()) ui::ShowBoxById(ui::BoxKind::Error, "IDM_M77", MB_OK, "LocalLog.ini cannot be created.");
    InitChannelTable();
    StartMouseWatch();

    MapView = nullptr;
    ReconnectCount = 0;
    FrameSession = 0;
    TalkHandle = 0;
    SavedFocusWindow = 0;

    StartVideoWall();
    PnlVideoParent->SetMessageHandler(WM_PLAY_END, [](TMessage& m) {
      PlayEnded(static_cast<int>(m.WParam), static_cast<int>(m.LParam));
      m.Result = 0;
      return true;
    });
    PnlVideoParent->SetMessageHandler(WM_RECORD_CUT, [](TMessage& m) {
      RecordingCut(FindWindowByPlayer(static_cast<int>(m.LParam)), static_cast<uint32_t>(m.WParam));
      m.Result = 0;
      return true;
    });
    StartKeepAlives(WindowCount, ProgramExiting);
    BindAlarmHandlers();
    BindPlaybackHooks();

    WriteSerialPortDefaults();
  } catch (...) {
    // Free what was built while the form is still whole. The form's own
    // members are gone before TForm's destructor runs: its OnDestroy must
    // not reach them (it released the host book's root a second time).
    delete UdpServer;
    UdpServer = nullptr;
    DestroyComponents();
    for (int w = 0; w < kWindowSlots; ++w) Wall().At(w).alarmTimer = nullptr;
    OnDestroy = nullptr;
    ProgramExiting = true;
    throw;
  }
}

TMainForm::~TMainForm() {
  delete UdpServer;
  // The alarm timers go with the form.
  for (int w = 0; w < kWindowSlots; ++w) Wall().At(w).alarmTimer = nullptr;
}

// A counter's write that failed, told by the saver's thread.
constexpr UINT WM_BOOK_SAVE_FAILED = WM_PRIVATE(40);

void TMainForm::OpenHostBook() {
  HostBook = std::make_unique<THostBook>(*XMLDocument);
  if (!HostBook->Load(THostBook::DefaultFileName())) throw EXMLError(HostBook->LastError());
  // The book is written over only once the operator agreed: its broken bytes
  // are kept aside, and Cancel leaves the file as it is.
  if (XMLDocument->Rescued()) {
    // Its texts before any other: it opens the program's section, which the
    // forms have not loaded yet.
    std::string text = hostbook::RescueText(XMLDocument->Rescue());
    text += "\r\n\r\n" + ui::LoadText("IDM_BOOK_ASK");
    if (ui::ShowBox(ui::BoxKind::Warning, text, MB_OKCANCEL) != IDOK) throw EStartDeclined();
    XMLDocument->AcceptRescue();
  }
  const HWND self = Handle();
  HostBook->Hooks.SaveFailed = [self] { PostMessageA(self, WM_BOOK_SAVE_FAILED, 0, 0); };
  SetMessageHandler(WM_BOOK_SAVE_FAILED, [this](TMessage& m) {
    const std::string why = HostBook ? HostBook->SaveFailure() : std::string();
    if (!why.empty()) ui::ShowBox(ui::BoxKind::Error, why);
    m.Result = 0;
    return true;
  });
  HostBookRoot = HostBook->Root();
  BindMapHooks();
  THostBookSettings settings;
  if (!HostBook->ReadSettings(settings)) throw EXMLError(HostBook->LastError());
  DisconnectTicks = settings.DisconnectTicks;
  AutoReconnectOn = settings.AutoReconnectOn;
  VideoFormatValue = settings.VideoFormatValue;
}

void TMainForm::StartVideoWall() {
  int result = YarrowerStartup(PnlVideoParent->Handle(), VideoFormatValue, 0, 3);
  switch (result) {
    case 1:
      WindowCount = 1;
      LayoutButton = 1;
      SplitMode = 0;
      SingleBtn->SetDown(true);
      Split4Btn->SetEnabled(false);
      Split6Btn->SetEnabled(false);
      Split9Btn->SetEnabled(false);
      break;
    case 2:
      WindowCount = 4;
      LayoutButton = 2;
      SplitMode = 1;
      Split4Btn->SetDown(true);
      Split6Btn->SetEnabled(false);
      Split9Btn->SetEnabled(false);
      break;
    case 3:
      WindowCount = 9;
      LayoutButton = 4;
      // The layout a tour's stop comes back to is the one the wall starts in.
      SplitMode = 3;
      Split9Btn->SetDown(true);
      break;
    default:
      ExitProcess(static_cast<UINT>(-1));
  }
  for (int w = WindowCount; w < kWindowSlots; ++w) {
    ChannelBtn[w]->SetEnabled(false);
    LightBtn[w]->SetEnabled(false);
  }
}

void TMainForm::WriteSerialPortDefaults() {
  const std::string path = ui::ProgramFolder() + "SerialPort.ini";
  if (ui::FileExists(path)) return;
  static const char kDefaults[] =
      "[SerialPort]\r\nSerialPort=COM1\r\nBaudRate=2400\r\nDataBit=8\r\nParityBit=N\r\nStopBit=1\r\n"
      "DataStream=N\r\nActive=0\r\n";
  // Whole or not there: a cut file would pass for the defaults at every start.
  base::WriteWholeFile(path, kDefaults, sizeof kDefaults - 1, true);
}

void TMainForm::InstallMessageHandlers() {
  auto ignore = [](TMessage& m) {
    m.Result = 0;
    return true;
  };
  SetMessageHandler(WM_RESERVED_9001, ignore);
  SetMessageHandler(WM_MAP_REDRAW, ignore);
  SetMessageHandler(WM_MAP_OPENED, [this](TMessage& m) {
    MapViewOpen = true;
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_MAP_CLOSED, [this](TMessage& m) {
    MapViewOpen = false;
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_SESSION_RESULT, [](TMessage& m) {
    SessionResultArrived(m.LParam);
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_SNAPSHOT, [](TMessage& m) {
    OnSnapshotRequest(m.WParam);
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_MONITOR_COMMAND, [](TMessage& m) {
    ReadMonitorCommand();
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_SWITCH_COMMAND, [](TMessage& m) {
    ReadSwitchCommand();
    m.Result = 0;
    return true;
  });
  SetMessageHandler(WM_LANGUAGE_CHANGED, [this](TMessage& m) {
    LanguageChanged();
    m.Result = 0;
    return true;
  });
}

// The notice may reach the main window only (a program that sends it to one
// window): the forms that live for the whole run follow it from here.
void TMainForm::LanguageChanged() {
  if (!Texts.Load()) return;
  Invalidate();
  // The live pictures' own texts name the quality in the language shown.
  RefreshAllOsd();
  if (MonitorConnect) MonitorConnect->Texts.Apply();
  if (TConnectProgress::Showing) TConnectProgress::Showing->Texts.Apply();
  if (MapView && MapView->HandleAllocated()) PostMessageA(MapView->Handle(), WM_LANGUAGE_CHANGED, 0, 0);
  TForm* const forms[] = {MonitorConnect, AdminConnect, Float, MotionAreaSet, SearchCondition};
  for (TForm* f : forms) {
    if (f && f->HandleAllocated()) f->Invalidate();
  }
}

void TMainForm::FormShow(TObject* Sender) {
  TimeCountTimer(Sender);
  Texts.Load();
}

void TMainForm::FormActivate(TObject*) {}

void TMainForm::FormDestroy(TObject*) {
  // However the program ends, the keep-alive threads stop reading the wall.
  ProgramExiting = true;
  // The frame view and the talk use this form's sockets: they end first.
  if (FramePlayForm) {
    TF_FramePlay* view = FramePlayForm;
    FramePlayForm = nullptr;
    Free(view);
  }
  if (Talking) StopTalking();
  AbandonTalkConnect();
  ShutdownPlayers();
  if (MapView) {
    TFormMapView* view = MapView;
    MapView = nullptr;
    Free(view);
    MapViewOpen = false;
  }
  if (NetBackupForm) FreeAndNil(NetBackupForm);
  HostBookRoot = TBookNode();
}

void TMainForm::PowerBtnClick(TObject*) {
  if (ui::ShowBoxById(ui::BoxKind::Information, "IDM_M123", MB_OKCANCEL) != IDOK) return;
  ProgramExiting = true;
  if (UdpServer) UdpServer->StopUdpServer();
  for (int w = 0; w < kWindowSlots; ++w) {
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (c && Wall().StateOf(w) == TWallState::Live) DisconnectWindow(w);
  }
  // The recorder stops its status reports and sees the session end.
  if (AdminConnected) AdminLogout();
  StopMouseWatch();
  Close();
}
