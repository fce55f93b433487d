// The main window's controls, menus and timers as designed.
#include "client/Glyphs.h"
#include "client/Lightbtn.h"
#include "client/Main.h"
#include "client/Mainids.h"

namespace {

// Builds the main window in code: its controls, popup menus and timers, each kept in a form field
// that the window's other methods use. Event handlers are small lambdas that capture the form and
// pass the event on to one of its methods. CreateControls and CreateMenus have to run before
// CreateTimers, which ends by calling binders that set handlers on buttons and menu items as well
// as timers. Positions are fixed pixel values, so a changed size has to be carried through to its
// neighbours by hand.
const TColor kFormColor = RGBColor(36, 44, 60);
const TColor kToolFace = RGBColor(52, 84, 140);
const TColor kLayoutFace = RGBColor(40, 110, 120);
const TColor kChannelFace = RGBColor(70, 76, 96);

// The form is the timer's owner and frees it, so callers keep a plain pointer and never delete it.
// The interval is in milliseconds.
TTimer* NewTimer(TMainForm* form, const std::string& name, unsigned interval, bool enabled) {
  auto* t = new TTimer(form);
  t->Name = name;
  // A new timer is enabled by default, so it is switched off until its interval is set; the
  // caller's choice is applied last.
  t->SetEnabled(false);
  t->SetInterval(interval);
  t->SetEnabled(enabled);
  return t;
}

}  // namespace

void TMainForm::CreateControls() {
  SetColor(kFormColor);
  SetCaption("Korvex");

  fcImage = ui::Make<TImage>(this, {this, 0, 0, 1026, 36, "", nullptr, mainids::kTitleImage});
  // The picture is drawn at the size of the image control, 1026 by 36; change both together.
  glyphs::DrawTitle(*fcImage->Picture(), 1026, 36, "Korvex");
  fcImage->OnDblClick = [this](TObject* s) { fcImageDblClick(s); };

  PnlVideoParent = ui::Make<TPanel>(this, {this, 6, 42, 828, 702, "", nullptr, mainids::kVideoPanel});
  PnlVideoParent->SetBevelOuter(bvNone);
  PnlVideoParent->SetColor(clBlack);
  PnlVideoParent->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PanelMouseDown(s, b, sh, x, y);
  };
  // The double click leads to ShowFloatBar for the window that has the focus, not for a window
  // worked out from the mouse position.
  PnlVideoParent->OnDblClick = [this](TObject* s) { PnlVideoParentDblClick(s); };

  // Left edge of the right-hand column. The video panel ends at 6 + 828 = 834, which leaves a gap
  // of 8; the status panel, 178 wide, ends at 1020, 6 short of the title's width.
  const int col = 842;
  // A negative height follows the VCL font convention: -26 asks for characters 26 pixels high,
  // where a positive 26 would count the line's internal leading too.
  auto whiteLabel = [this](TControl* parent, int id, int x, int y, const std::string& caption, int height = 0) {
    ui::Place p{parent, x, y};
    p.caption = caption;
    p.id = id;
    p.fontColor = clWhite;
    p.fontHeight = height;
    return ui::Make<TLabel>(this, p);
  };
  timeLabel = whiteLabel(this, mainids::kTimeLabel, col, 44, "00:00:00", -26);
  dateLabel = whiteLabel(this, mainids::kDateLabel, col, 78, "2000-01-01");
  weekLabel = whiteLabel(this, mainids::kWeekLabel, col + 92, 78, "Week");
  HostLable = whiteLabel(this, mainids::kHostLable, col + 50, 408, "");  // beside the power button

  struct Layout {
    // Address of the form's own field, so that the loop below can store the new button there.
    TfcImageBtn** field;
    int id;
    const char* label;
    const char* hint;
    const char* hintId;
  };
  // The order of the rows is the order on screen: at 45 pixels apiece the buttons start at 842,
  // 887, 932 and 977.
  const Layout layouts[] = {
      {&SingleBtn, mainids::kSingleBtn, "1", "1 window", "ID_MAIN_SINGLE_BH"},
      {&Split4Btn, mainids::kSplit4Btn, "4", "4 windows", "ID_MAIN_SPLIT4_BH"},
      {&Split6Btn, mainids::kSplit6Btn, "6", "6 windows", "ID_MAIN_SPLIT6_BH"},
      {&Split9Btn, mainids::kSplit9Btn, "9", "9 windows", "ID_MAIN_SPLIT9_BH"},
  };
  int i = 0;
  for (const Layout& l : layouts) {
    *l.field = ui::Make<TfcImageBtn>(this, {this, col + 45 * i++, 104, 0, 0, "", nullptr, l.id, l.hint, l.hintId});
    glyphs::SetButtonImages(*l.field, 40, 32, l.label, kLayoutFace);
    (*l.field)->GroupIndex = 1;
  }
  // The handlers differ, so they are set one by one, and only after the loop has filled the four
  // fields they go through.
  SingleBtn->OnClick = [this](TObject* s) { SingleBtnClick(s); };
  Split4Btn->OnClick = [this](TObject* s) { Split4BtnClick(s); };
  Split6Btn->OnClick = [this](TObject* s) { Split6BtnClick(s); };
  Split9Btn->OnClick = [this](TObject* s) { Split9BtnClick(s); };

  for (int w = 0; w < kWindowSlots; ++w) {
    // Three windows to a row. Window index 5 gives column 2 and row 1, so x = 842 + 120 = 962 and
    // y = 148 + 38 = 186.
    int x = col + (w % 3) * 60, y = 148 + (w / 3) * 38;
    // Users see windows counted from 1, while the code counts them from 0.
    std::string n = std::to_string(w + 1);
    // The id is computed as kChannelBtn1 + w, so the ids of these buttons must stay consecutive,
    // as must those of the lights below. The hint is put together here because it carries the
    // window's number.
    ChannelBtn[w] =
        ui::Make<TfcImageBtn>(this, {this, x, y, 0, 0, "", nullptr, mainids::kChannelBtn1 + w, ui::LoadTextOr("ID_MAIN_WINDOW", "Window ") + n});
    glyphs::SetButtonImages(ChannelBtn[w], 40, 30, n, kChannelFace);
    // Buttons that share a nonzero GroupIndex work as a radio group: pressing one releases the
    // others. The layout buttons use group 1, so the two choices don't disturb each other.
    ChannelBtn[w]->GroupIndex = 2;
    // All channel buttons share one click handler; the Tag holds the zero-based window index that
    // tells them apart.
    ChannelBtn[w]->Tag = w;
    ChannelBtn[w]->OnClick = [this](TObject* s) { ChannelBtnClick(s); };
    // The light sits 2 pixels right of the 40-pixel button face and ends at x + 56, inside the
    // 60-pixel column. The offset of 8 centres its 14 pixels on the face's height of 30.
    LightBtn[w] = ui::Make<TLightBtn>(this, {this, x + 42, y + 8, 14, 14, "", nullptr, mainids::kLightBtn1 + w});
    LightBtn[w]->SetEnabled(false);
  }
  // The first window starts out as the selected one.
  ChannelBtn[0]->SetDown(true);

  struct Tool {
    TfcImageBtn** field;
    int id;
    const char* label;
    const char* hint;
    const char* hintId;  // the login button's hint follows the session (ApplyStateTexts)
  };
  // The order of the rows fills a grid of four columns from left to right, so inserting a row
  // shifts every button after it, the power button included.
  const Tool tools[] = {
      {&RemoteConnectBtn, mainids::kRemoteConnectBtn, "Login", "Administrator", nullptr},
      {&RemoteConfigBtn, mainids::kRemoteConfigBtn, "Conf", "Remote settings", "ID_MAIN_REMOTECONFIG_BH"},
      {&RemoteTalkBtn, mainids::kRemoteTalkBtn, "Talk", "Talk", "ID_MAIN_REMOTETALK_BH"},
      {&RemotePlayBtn, mainids::kRemotePlayBtn, "Frame", "Frames", "ID_MAIN_REMOTEPLAY_BH"},
      {&RemoteUpdateBtn, mainids::kRemoteUpdateBtn, "Upgr", "Upgrade", "ID_MAIN_REMOTEUPDATE_BH"},
      {&RemoteResetBtn, mainids::kRemoteResetBtn, "Reset", "Reboot", "ID_MAIN_REMOTERESET_BH"},
      {&LocalConfigBtn, mainids::kLocalConfigBtn, "Local", "Local config", "ID_MAIN_LOCALCONFIG_BH"},
      {&BrenvikBtn, mainids::kBrenvikBtn, "Play", "Player", "ID_MAIN_BRENVIK_BH"},
      {&KestrumBtn, mainids::kKestrumBtn, "USB", "USB disk", "ID_MAIN_KESTRUM_BH"},
      {&NetBackupBtn, mainids::kNetBackupBtn, "Down", "Download", "ID_MAIN_NETBACKUP_BH"},
      {&MapConnectBtn, mainids::kMapConnectBtn, "Map", "E-map", "ID_MAIN_MAPCONNECT_BH"},
      {&CircleMonitorBtn, mainids::kCircleMonitorBtn, "Tour", "Tour", "ID_MAIN_CIRCLEMONITOR_BH"},
  };
  // The layout loop left i at 4; without the reset the tools would start one row too low.
  i = 0;
  for (const Tool& t : tools) {
    *t.field = ui::Make<TfcImageBtn>(
        this, {this, col + (i % 4) * 45, 270 + (i / 4) * 42, 0, 0, "", nullptr, t.id, t.hint, t.hintId});
    glyphs::SetButtonImages(*t.field, 40, 36, t.label, kToolFace);
    ++i;
  }
  // Takes the next cell after the tools: with i at 12 that is column 0, row 3, or x = 842 and y =
  // 396. One more tool would push it to x = 887, where it would cover the start of HostLable at
  // 892.
  PowerBtn = ui::Make<TfcImageBtn>(this, {this, col + (i % 4) * 45, 270 + (i / 4) * 42, 0, 0, "", nullptr,
                                          mainids::kPowerBtn, "Power off", "ID_MAIN_POWER_BH"});
  glyphs::SetPowerImages(PowerBtn, 40, 36);
  PowerBtn->OnClick = [this](TObject* s) { PowerBtnClick(s); };
  // Not every tool is bound here. RemotePlayBtn gets its handler in BindFrameHandlers and
  // RemoteUpdateBtn in BindRecorderStateHandlers.
  LocalConfigBtn->OnClick = [this](TObject* s) { LocalConfigBtnClick(s); };
  BrenvikBtn->OnClick = [this](TObject* s) { BrenvikBtnClick(s); };
  KestrumBtn->OnClick = [this](TObject* s) { KestrumBtnClick(s); };
  NetBackupBtn->OnClick = [this](TObject* s) { NetBackupBtnClick(s); };
  MapConnectBtn->OnClick = [this](TObject* s) { MapConnectBtnClick(s); };

  // Controls with this panel as parent are placed relative to its corner. The lower list ends at
  // 190 + 106 = 296 of the panel's 300 pixels.
  StatusPanel = ui::Make<TPanel>(this, {this, col, 450, 178, 300, "", nullptr, mainids::kStatusPanel});
  StatusPanel->SetBevelOuter(bvLowered);
  StatusPanel->SetColor(kFormColor);
  AlarmInfo = whiteLabel(StatusPanel, mainids::kAlarmInfo, 4, 4, "  Alarm  ");
  ChannelInfo = whiteLabel(StatusPanel, mainids::kChannelInfo, 90, 4, "  Channel  ");
  DiskInfo = whiteLabel(StatusPanel, mainids::kDiskInfo, 4, 22, "  Disk  ");
  RunInfo = whiteLabel(StatusPanel, mainids::kRunInfo, 90, 22, "  Run  ");
  UserInfo = whiteLabel(StatusPanel, mainids::kUserInfo, 4, 40, "  User  ");
  // The tab-like labels keep their margins around the loaded text.
  auto margins = [](const std::string& s) { return "  " + s + "  "; };
  // The margins go in as a function because they must be added to the loaded text; the captions
  // set above already contain theirs.
  Texts.Caption(AlarmInfo, "ID_MAIN_ALARMINFO_LC", margins);
  Texts.Caption(ChannelInfo, "ID_MAIN_CHANNELINFO_LC", margins);
  Texts.Caption(DiskInfo, "ID_MAIN_DISKINFO_LC", margins);
  Texts.Caption(RunInfo, "ID_MAIN_RUNINFO_LC", margins);
  Texts.Caption(UserInfo, "ID_MAIN_USERINFO_LC", margins);
  DiskUsedLabel1 = whiteLabel(StatusPanel, mainids::kDiskUsedLabel, 4, 60, "Used:");
  Texts.Caption(DiskUsedLabel1, "ID_MAIN_DISKUSED_LC");
  DiskUsedBar = ui::Make<TKpCoolProgressBar>(this, {StatusPanel, 68, 62, 104, 10, "", nullptr, mainids::kDiskBar});
  DiskUsedBar->SetProgressBarStyle(kpNormal);
  DiskUsedBar->SetProgressBarColor(clBlue);
  DiskUsedBar->SetPosition(0);
  ChannelStatusLV = ui::Make<TListView>(this, {StatusPanel, 2, 80, 174, 106, "", nullptr, mainids::kChannelStatusLV});
  UserMessageLV = ui::Make<TListView>(this, {StatusPanel, 2, 190, 174, 106, "", nullptr, mainids::kUserMessageLV});
  const char* channelCols[] = {"Ch", "Status", "Alarm", "Signal"};
  const char* userCols[] = {"Address", "Kind", "Right", "Time"};
  // The index picks both the built-in caption and the text id, here ID_MAIN_CHANNELSTATUS_LV0 to
  // LV3, so reordering the captions means reordering the texts too. The bound must match the
  // arrays' length. Four columns of 42 take 168 of the list's 174 pixels.
  for (int c = 0; c < 4; ++c) {
    TListColumn* column = ChannelStatusLV->Columns->Add();
    column->SetCaption(channelCols[c]);
    column->SetWidth(42);
    Texts.Caption(column, "ID_MAIN_CHANNELSTATUS_LV" + std::to_string(c));
  }
  for (int c = 0; c < 4; ++c) {
    TListColumn* column = UserMessageLV->Columns->Add();
    column->SetCaption(userCols[c]);
    column->SetWidth(42);
    Texts.Caption(column, "ID_MAIN_USERMESSAGE_LV" + std::to_string(c));
  }
  // Comes last, when both lists and their columns exist.
  CreateStatusLists();
}

void TMainForm::CreateMenus() {
  // The form owns the popup menus and frees them, so the form captured by the handlers outlives
  // the menus.
  MonitorPopMenu = new TPopupMenu(this);
  Connect = ui::MakeItem(this, MonitorPopMenu->Items, "Connect", "ID_MAIN_CONNECT_MC");
  Disconnect = ui::MakeItem(this, MonitorPopMenu->Items, "Disconnect", "ID_MAIN_DISCONNECT_MC");
  StartPlayBack = ui::MakeItem(this, MonitorPopMenu->Items, "Playback", "ID_MAIN_STARTPLAYBACK_MC");
  StopPlayBack = ui::MakeItem(this, MonitorPopMenu->Items, "Stop playback", "ID_MAIN_STOPPLAYBACK_MC");
  // Playback needs an administrator session; a login enables them.
  StartPlayBack->SetEnabled(false);
  StopPlayBack->SetEnabled(false);
  Connect->OnClick = [this](TObject* s) { ConnectClick(s); };
  Disconnect->OnClick = [this](TObject* s) { DisconnectClick(s); };
  // StartPlayBackClick only forwards to RemotePlayClick, so this item opens the same search as
  // RemotePlay in the play menu.
  StartPlayBack->OnClick = [this](TObject* s) { StartPlayBackClick(s); };
  StopPlayBack->OnClick = [this](TObject* s) { StopPlayBackClick(s); };

  RemoteConfigMenu = new TPopupMenu(this);
  // This menu's items get no handlers in this method's own lines; BindRecorderStateHandlers, for
  // one, binds the information, log, switch, record, split and web upgrade items.
  RemoteSysConfig = ui::MakeItem(this, RemoteConfigMenu->Items, "System", "ID_MAIN_REMOTESYSCONFIG_MC");
  RemoteRecordConfig = ui::MakeItem(this, RemoteConfigMenu->Items, "Record", "ID_MAIN_REMOTERECORDCONFIG_MC");
  MnuPTZPreset = ui::MakeItem(this, RemoteConfigMenu->Items, "PTZ preset", "ID_MAIN_PTZ_PRESET");
  // Hidden and disabled separately, so bringing the item into use takes both settings.
  MnuPTZPreset->SetVisible(false);
  MnuPTZPreset->SetEnabled(false);
  MnuSetDefault = ui::MakeItem(this, RemoteConfigMenu->Items, "Default", "ID_MAIN_SET_DEFAULT");
  MnuRemoteRecord = ui::MakeItem(this, RemoteConfigMenu->Items, "Remote record", "ID_MAIN_REMOTERECORD");
  MnuExternSwitch = ui::MakeItem(this, RemoteConfigMenu->Items, "Switch", "ID_MAIN_EXTERNSWITCH");
  MnuSplitMode = ui::MakeItem(this, RemoteConfigMenu->Items, "Split", "ID_MAIN_SPLITMODE");
  MnuWEBUpgrade = ui::MakeItem(this, RemoteConfigMenu->Items, "Web upgrade", "ID_MAIN_WEBUPGRADE_MI");
  RemoteLogMenu = ui::MakeItem(this, RemoteConfigMenu->Items, "Log", "ID_MAIN_REMOTELOG_MC");
  RemoteSysInfo = ui::MakeItem(this, RemoteConfigMenu->Items, "Information", "ID_MAIN_REMOTESYSINFO_MC");

  LocalConfigMenu = new TPopupMenu(this);
  MenuItem1 = ui::MakeItem(this, LocalConfigMenu->Items, "Setting", "ID_MAIN_MENUITEM_MC");
  // With MenuItem1 as parent instead of the menu's root, this item and those up to LocalVersion
  // form a submenu.
  LocalSet = ui::MakeItem(this, MenuItem1, "Hosts", "ID_MAIN_LOCALSET_MC");
  DisconnectTime = ui::MakeItem(this, MenuItem1, "Disconnect time", "ID_MAIN_DISCONNECTTIME_MC");
  CirclePlayTime = ui::MakeItem(this, MenuItem1, "Tour", "ID_MAIN_CIRCLEPLAYTIME_MC");
  MapSet = ui::MakeItem(this, MenuItem1, "Map", "ID_MAIN_MAPSET_MC");
  OSDSet = ui::MakeItem(this, MenuItem1, "OSD", "ID_MAIN_OSDSET_MC");
  VideoFormat = ui::MakeItem(this, MenuItem1, "Video format", "ID_MAIN_VIDEOFORMAT_MC");
  SetThirdSoft = ui::MakeItem(this, MenuItem1, "Third-party program", "ID_MAIN_SETTHIRDSOFT_MC");
  LocalVersion = ui::MakeItem(this, MenuItem1, "Version", "ID_MAIN_GETVERSION_MC");
  LocalLog = ui::MakeItem(this, LocalConfigMenu->Items, "Log", "ID_MAIN_LOCALLOG_MC");
  ThirdSoft = ui::MakeItem(this, LocalConfigMenu->Items, "Third-party", "ID_MAIN_THIRDSOFT_MC");
  LocalSet->OnClick = [this](TObject* s) { LocalSetClick(s); };
  MapSet->OnClick = [this](TObject* s) { MapSetClick(s); };
  LocalLog->OnClick = [this](TObject* s) { LocalLogClick(s); };

  PlayMenu = new TPopupMenu(this);
  RemotePlay = ui::MakeItem(this, PlayMenu->Items, "Remote play", "ID_MAIN_REMOTEPLAY_MC");
  // Its handler is set later, by BindFrameHandlers at the end of CreateTimers.
  FramePlay = ui::MakeItem(this, PlayMenu->Items, "Frame play", "ID_MAIN_FRAMEPLAY_MC");
  RemotePlay->OnClick = [this](TObject* s) { RemotePlayClick(s); };
  BindAdminHandlers();
}

void TMainForm::CreateTimers() {
  // These run from the start. A box shown while the form is still being made
  // (a host book that does not parse) runs a message loop of its own: their
  // ticks do nothing until the form is made and is the program's main form.
  auto onceMade = [this](void (TMainForm::*tick)(TObject*)) {
    // The test is made at every tick, not once at binding, so these timers start working by
    // themselves when MainForm is set. The method pointer is captured by value because the outer
    // lambda has returned by then.
    return [this, tick](TObject* s) {
      if (MainForm == this) (this->*tick)(s);
    };
  };
  LightTimer = NewTimer(this, "LightTimer", 500, true);
  // The timer is already running here, but ticks arrive through the message loop, so none can slip
  // in before the handler is set.
  LightTimer->OnTimer = onceMade(&TMainForm::LightTimerTimer);
  TimeCount = NewTimer(this, "TimeCount", 1000, true);
  TimeCount->OnTimer = onceMade(&TMainForm::TimeCountTimer);
  // Runs for the whole run; its tick does nothing while no window plays back.
  UpTrackTime = NewTimer(this, "UpTrackTime", 1000, true);
  UpTrackTime->OnTimer = onceMade(&TMainForm::UpTrackTimeTimer);
  // Each window's alarm timer, kept with the window.
  for (int w = 0; w < kWindowSlots; ++w)
    Wall().At(w).alarmTimer = NewTimer(this, "AlarmTime" + std::to_string(w + 1), 0, false);
  Tdisconnect = NewTimer(this, "Tdisconnect", 30000, false);
  // Made without a usable interval: code that starts this timer or the next has to set one first,
  // as an interval of 0 gives no ticks.
  CircleTotalTime = NewTimer(this, "CircleTotalTime", 0, false);
  CircleHostTime = NewTimer(this, "CircleHostTime", 0, false);
  TmReconnect = NewTimer(this, "TmReconnect", 5000, false);
  // Bound without the MainForm test; the timer starts disabled, so creating it brings no ticks.
  TmReconnect->OnTimer = [this](TObject* s) { TmReconnectTimer(s); };
  Timer_UdpHeartBeat = NewTimer(this, "Timer_UdpHeartBeat", 5000, false);
  Timer_MCastHeartBeat = NewTimer(this, "Timer_MCastHeartBeat", 300000, false);
  // Sends the frame view's keep-alive every 5 seconds. ConnectFrameView enables it only when the
  // stream comes over UDP, and CloseFrameStream stops it.
  TmFrame = NewTimer(this, "TmFrame", 5000, false);
  BindSettingsHandlers();
  BindTourHandlers();
  // Sets handlers on FramePlay, RemotePlayBtn and TmFrame, so the menu item, the button and the
  // timer must all exist by now.
  BindFrameHandlers();
  BindTalkHandlers();
}
