// The main window's controls, menus and timers as designed.
#include "client/Glyphs.h"
#include "client/Lightbtn.h"
#include "client/Main.h"
#include "client/Mainids.h"

namespace {

const TColor kFormColor = RGBColor(36, 44, 60);
const TColor kToolFace = RGBColor(52, 84, 140);
const TColor kLayoutFace = RGBColor(40, 110, 120);
const TColor kChannelFace = RGBColor(70, 76, 96);

TfcImageBtn* NewImageBtn(TMainForm* form, TControl* parent, int id, int x, int y, int w, int h,
                         const std::string& label, TColor face, const std::string& hint) {
  auto* b = new TfcImageBtn(form);
  b->SetCtlId(id);
  b->SetParent(parent);
  b->SetLeft(x);
  b->SetTop(y);
  glyphs::SetButtonImages(b, w, h, label, face);
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

TLabel* NewLabel(TMainForm* form, TControl* parent, int id, int x, int y, const std::string& caption,
                 int height = 0) {
  auto* l = new TLabel(form);
  l->SetCtlId(id);
  l->SetParent(parent);
  l->SetLeft(x);
  l->SetTop(y);
  l->Font()->SetColor(clWhite);
  if (height) l->Font()->SetHeight(height);
  l->SetCaption(caption);
  return l;
}

TMenuItem* NewItem(TMainForm* form, TMenuItem* parent, const std::string& caption) {
  auto* item = new TMenuItem(form);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

TTimer* NewTimer(TMainForm* form, unsigned interval, bool enabled) {
  auto* t = new TTimer(form);
  t->SetEnabled(false);
  t->SetInterval(interval);
  t->SetEnabled(enabled);
  return t;
}

}  // namespace

void TMainForm::CreateControls() {
  SetColor(kFormColor);
  SetCaption("Korvex");

  fcImage = new TImage(this);
  fcImage->SetCtlId(mainids::kTitleImage);
  fcImage->SetParent(this);
  fcImage->SetBounds(0, 0, 1026, 36);
  glyphs::DrawTitle(*fcImage->Picture(), 1026, 36, "Korvex");
  fcImage->OnDblClick = [this](TObject* s) { fcImageDblClick(s); };

  PnlVideoParent = new TPanel(this);
  PnlVideoParent->SetCtlId(mainids::kVideoPanel);
  PnlVideoParent->SetParent(this);
  PnlVideoParent->SetBounds(6, 42, 828, 702);
  PnlVideoParent->SetBevelOuter(bvNone);
  PnlVideoParent->SetColor(clBlack);
  PnlVideoParent->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PanelMouseDown(s, b, sh, x, y);
  };
  PnlVideoParent->OnDblClick = [this](TObject* s) { PnlVideoParentDblClick(s); };

  const int col = 842;
  timeLabel = NewLabel(this, this, mainids::kTimeLabel, col, 44, "00:00:00", -26);
  dateLabel = NewLabel(this, this, mainids::kDateLabel, col, 78, "2000-01-01");
  weekLabel = NewLabel(this, this, mainids::kWeekLabel, col + 92, 78, "Week");
  HostLable = NewLabel(this, this, mainids::kHostLable, col + 50, 408, "");  // beside the power button

  SingleBtn = NewImageBtn(this, this, mainids::kSingleBtn, col, 104, 40, 32, "1", kLayoutFace, "1 window");
  Split4Btn = NewImageBtn(this, this, mainids::kSplit4Btn, col + 45, 104, 40, 32, "4", kLayoutFace, "4 windows");
  Split6Btn = NewImageBtn(this, this, mainids::kSplit6Btn, col + 90, 104, 40, 32, "6", kLayoutFace, "6 windows");
  Split9Btn = NewImageBtn(this, this, mainids::kSplit9Btn, col + 135, 104, 40, 32, "9", kLayoutFace, "9 windows");
  TfcImageBtn* layouts[] = {SingleBtn, Split4Btn, Split6Btn, Split9Btn};
  for (TfcImageBtn* b : layouts) b->GroupIndex = 1;
  SingleBtn->OnClick = [this](TObject* s) { SingleBtnClick(s); };
  Split4Btn->OnClick = [this](TObject* s) { Split4BtnClick(s); };
  Split6Btn->OnClick = [this](TObject* s) { Split6BtnClick(s); };
  Split9Btn->OnClick = [this](TObject* s) { Split9BtnClick(s); };

  for (int w = 0; w < kWindowSlots; ++w) {
    int x = col + (w % 3) * 60, y = 148 + (w / 3) * 38;
    std::string n = std::to_string(w + 1);
    ChannelBtn[w] = NewImageBtn(this, this, mainids::kChannelBtn1 + w, x, y, 40, 30, n, kChannelFace,
                                "Window " + n);
    ChannelBtn[w]->GroupIndex = 2;
    ChannelBtn[w]->Tag = w;
    ChannelBtn[w]->OnClick = [this](TObject* s) { ChannelBtnClick(s); };
    LightBtn[w] = new TLightBtn(this);
    LightBtn[w]->SetCtlId(mainids::kLightBtn1 + w);
    LightBtn[w]->SetParent(this);
    LightBtn[w]->SetBounds(x + 42, y + 8, 14, 14);
    LightBtn[w]->SetEnabled(false);
  }
  ChannelBtn[0]->SetDown(true);

  struct Tool {
    TfcImageBtn** field;
    int id;
    const char* label;
    const char* hint;
  };
  const Tool tools[] = {
      {&RemoteConnectBtn, mainids::kRemoteConnectBtn, "Login", "Administrator"},
      {&RemoteConfigBtn, mainids::kRemoteConfigBtn, "Conf", "Remote settings"},
      {&RemoteTalkBtn, mainids::kRemoteTalkBtn, "Talk", "Talk"},
      {&RemotePlayBtn, mainids::kRemotePlayBtn, "Frame", "Frames"},
      {&RemoteUpdateBtn, mainids::kRemoteUpdateBtn, "Upgr", "Upgrade"},
      {&RemoteResetBtn, mainids::kRemoteResetBtn, "Reset", "Reboot"},
      {&LocalConfigBtn, mainids::kLocalConfigBtn, "Local", "Local config"},
      {&BrenvikBtn, mainids::kBrenvikBtn, "Play", "Player"},
      {&KestrumBtn, mainids::kKestrumBtn, "USB", "USB disk"},
      {&NetBackupBtn, mainids::kNetBackupBtn, "Down", "Download"},
      {&MapConnectBtn, mainids::kMapConnectBtn, "Map", "E-map"},
      {&CircleMonitorBtn, mainids::kCircleMonitorBtn, "Tour", "Tour"},
  };
  int i = 0;
  for (const Tool& t : tools) {
    *t.field = NewImageBtn(this, this, t.id, col + (i % 4) * 45, 270 + (i / 4) * 42, 40, 36, t.label, kToolFace,
                           t.hint);
    ++i;
  }
  PowerBtn = new TfcImageBtn(this);
  PowerBtn->SetCtlId(mainids::kPowerBtn);
  PowerBtn->SetParent(this);
  PowerBtn->SetLeft(col + (i % 4) * 45);
  PowerBtn->SetTop(270 + (i / 4) * 42);
  glyphs::SetPowerImages(PowerBtn, 40, 36);
  PowerBtn->SetHint("Power off");
  PowerBtn->SetShowHint(true);
  PowerBtn->OnClick = [this](TObject* s) { PowerBtnClick(s); };
  LocalConfigBtn->OnClick = [this](TObject* s) { LocalConfigBtnClick(s); };
  BrenvikBtn->OnClick = [this](TObject* s) { BrenvikBtnClick(s); };
  KestrumBtn->OnClick = [this](TObject* s) { KestrumBtnClick(s); };
  NetBackupBtn->OnClick = [this](TObject* s) { NetBackupBtnClick(s); };
  MapConnectBtn->OnClick = [this](TObject* s) { MapConnectBtnClick(s); };

  StatusPanel = new TPanel(this);
  StatusPanel->SetCtlId(mainids::kStatusPanel);
  StatusPanel->SetParent(this);
  StatusPanel->SetBounds(col, 450, 178, 300);
  StatusPanel->SetBevelOuter(bvLowered);
  StatusPanel->SetColor(kFormColor);
  AlarmInfo = NewLabel(this, StatusPanel, mainids::kAlarmInfo, 4, 4, "  Alarm  ");
  ChannelInfo = NewLabel(this, StatusPanel, mainids::kChannelInfo, 90, 4, "  Channel  ");
  DiskInfo = NewLabel(this, StatusPanel, mainids::kDiskInfo, 4, 22, "  Disk  ");
  RunInfo = NewLabel(this, StatusPanel, mainids::kRunInfo, 90, 22, "  Run  ");
  UserInfo = NewLabel(this, StatusPanel, mainids::kUserInfo, 4, 40, "  User  ");
  DiskUsedLabel1 = NewLabel(this, StatusPanel, mainids::kDiskUsedLabel, 4, 60, "Used:");
  DiskUsedBar = new TKpCoolProgressBar(this);
  DiskUsedBar->SetCtlId(mainids::kDiskBar);
  DiskUsedBar->SetParent(StatusPanel);
  DiskUsedBar->SetBounds(62, 62, 110, 10);
  DiskUsedBar->SetProgressBarStyle(kpNormal);
  DiskUsedBar->SetProgressBarColor(clBlue);
  DiskUsedBar->SetPosition(0);
  ChannelStatusLV = new TListView(this);
  ChannelStatusLV->SetCtlId(mainids::kChannelStatusLV);
  ChannelStatusLV->SetParent(StatusPanel);
  ChannelStatusLV->SetBounds(2, 80, 174, 106);
  UserMessageLV = new TListView(this);
  UserMessageLV->SetCtlId(mainids::kUserMessageLV);
  UserMessageLV->SetParent(StatusPanel);
  UserMessageLV->SetBounds(2, 190, 174, 106);
  const char* channelCols[] = {"Ch", "Status", "Alarm", "Signal"};
  const char* userCols[] = {"Address", "Kind", "Right", "Time"};
  for (const char* c : channelCols) {
    TListColumn* column = ChannelStatusLV->Columns->Add();
    column->SetCaption(c);
    column->SetWidth(42);
  }
  for (const char* c : userCols) {
    TListColumn* column = UserMessageLV->Columns->Add();
    column->SetCaption(c);
    column->SetWidth(42);
  }
}

void TMainForm::CreateMenus() {
  MonitorPopMenu = new TPopupMenu(this);
  Connect = NewItem(this, MonitorPopMenu->Items, "Connect");
  Disconnect = NewItem(this, MonitorPopMenu->Items, "Disconnect");
  StartPlayBack = NewItem(this, MonitorPopMenu->Items, "Playback");
  StopPlayBack = NewItem(this, MonitorPopMenu->Items, "Stop playback");
  Connect->OnClick = [this](TObject* s) { ConnectClick(s); };
  Disconnect->OnClick = [this](TObject* s) { DisconnectClick(s); };
  StartPlayBack->OnClick = [this](TObject* s) { StartPlayBackClick(s); };
  StopPlayBack->OnClick = [this](TObject* s) { StopPlayBackClick(s); };

  RemoteConfigMenu = new TPopupMenu(this);
  RemoteSysConfig = NewItem(this, RemoteConfigMenu->Items, "System");
  RemoteRecordConfig = NewItem(this, RemoteConfigMenu->Items, "Record");
  MnuPTZPreset = NewItem(this, RemoteConfigMenu->Items, "PTZ preset");
  MnuPTZPreset->SetVisible(false);
  MnuPTZPreset->SetEnabled(false);
  MnuSetDefault = NewItem(this, RemoteConfigMenu->Items, "Default");
  MnuRemoteRecord = NewItem(this, RemoteConfigMenu->Items, "Remote record");
  MnuExternSwitch = NewItem(this, RemoteConfigMenu->Items, "Switch");
  MnuSplitMode = NewItem(this, RemoteConfigMenu->Items, "Split");
  MnuWEBUpgrade = NewItem(this, RemoteConfigMenu->Items, "Web upgrade");
  RemoteLogMenu = NewItem(this, RemoteConfigMenu->Items, "Log");
  RemoteSysInfo = NewItem(this, RemoteConfigMenu->Items, "Information");

  LocalConfigMenu = new TPopupMenu(this);
  MenuItem1 = NewItem(this, LocalConfigMenu->Items, "Setting");
  LocalSet = NewItem(this, MenuItem1, "Hosts");
  DisconnectTime = NewItem(this, MenuItem1, "Disconnect time");
  CirclePlayTime = NewItem(this, MenuItem1, "Tour");
  MapSet = NewItem(this, MenuItem1, "Map");
  OSDSet = NewItem(this, MenuItem1, "OSD");
  VideoFormat = NewItem(this, MenuItem1, "Video format");
  SetThirdSoft = NewItem(this, MenuItem1, "Third-party program");
  LocalVersion = NewItem(this, MenuItem1, "Version");
  LocalLog = NewItem(this, LocalConfigMenu->Items, "Log");
  ThirdSoft = NewItem(this, LocalConfigMenu->Items, "Third-party");
  LocalSet->OnClick = [this](TObject* s) { LocalSetClick(s); };
  MapSet->OnClick = [this](TObject* s) { MapSetClick(s); };
  LocalLog->OnClick = [this](TObject* s) { LocalLogClick(s); };

  PlayMenu = new TPopupMenu(this);
  RemotePlay = NewItem(this, PlayMenu->Items, "Remote play");
  FramePlay = NewItem(this, PlayMenu->Items, "Frame play");
  RemotePlay->OnClick = [this](TObject* s) { RemotePlayClick(s); };
  BindAdminHandlers();
}

void TMainForm::CreateTimers() {
  LightTimer = NewTimer(this, 500, true);
  LightTimer->OnTimer = [this](TObject* s) { LightTimerTimer(s); };
  TimeCount = NewTimer(this, 1000, true);
  TimeCount->OnTimer = [this](TObject* s) { TimeCountTimer(s); };
  // Runs while a window plays back (remote playback starts it).
  UpTrackTime = NewTimer(this, 1000, false);
  UpTrackTime->OnTimer = [this](TObject* s) { UpTrackTimeTimer(s); };
  for (TTimer*& t : AlarmTime) t = NewTimer(this, 0, false);
  Tdisconnect = NewTimer(this, 30000, false);
  CircleTotalTime = NewTimer(this, 0, false);
  CircleHostTime = NewTimer(this, 0, false);
  TmReconnect = NewTimer(this, 5000, false);
  TmReconnect->OnTimer = [this](TObject* s) { TmReconnectTimer(s); };
  Timer_UdpHeartBeat = NewTimer(this, 5000, false);
  Timer_MCastHeartBeat = NewTimer(this, 300000, false);
  TmFrame = NewTimer(this, 5000, false);
}
