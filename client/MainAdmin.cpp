// The main window's side of the administrator session: login and logout
// through the connect button, the administration menu and the commands that
// act on the whole recorder (reboot, factory defaults).
#include "client/Configfetch.h"
#include "client/Dialogparts.h"
#include "client/F_admin_connect.h"
#include "client/F_connect_progress.h"
#include "client/F_system_config.h"
#include "client/Glyphs.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "client/Recorderconfig.h"
#include "client/Remoteplay.h"
#include "client/Shell.h"
#include "client/Wall.h"
#include "recorder/proto/commands.h"
#include "outside/language/language.h"
#include "ui/dialogs.h"

namespace {

// Posted to the main window when the session was lost; its box comes once
// the exchange that lost it has returned.
constexpr UINT WM_ADMIN_SESSION_LOST = WM_PRIVATE(16);

bool Confirmed(const char* textId, ui::BoxKind kind = ui::BoxKind::Information) {
  return ui::ShowBoxById(kind, textId, MB_OKCANCEL | MB_DEFBUTTON2) == IDOK;
}

}  // namespace

namespace {

void ErrorBox(const char* id) { ui::ShowBox(ui::BoxKind::Error, ui::LoadText(id)); }

// The connect button's hint and picture for a logged-in or logged-out session.
void SetConnectButtonLook(bool loggedIn) {
  if (!MainForm) return;
  MainForm->RemoteConnectBtn->SetHint(
      ui::LoadText(loggedIn ? "ID_MAIN_REMOTECONNECT_BH2" : "ID_MAIN_REMOTECONNECT_BH1"));
  glyphs::SetButtonImages(MainForm->RemoteConnectBtn, 40, 36, loggedIn ? "Out" : "Login", RGBColor(52, 84, 140));
}

// The logout; the reboot does the same but keeps the connection for its
// command, and a talk of its own.
void EndSession(TMainForm* f, bool closeConnection) {
  // The talk runs on the administrator's recorder and ends before its session.
  if (closeConnection) {
    if (f->Talking) f->StopTalking();
    f->AbandonTalkConnect();
  }
  // Reports go off first: StopStatusReport sends only while the session is
  // marked connected.
  StopStatusReport();
  for (int w = 0; w < kWindowSlots; ++w) {
    if (InPlayback(Wall().StateOf(w))) StopPlayback(w);
  }
  if (closeConnection) RemoteHost.Close();
  UserLevel = 0;
  f->RemoteConfigBtn->SetEnabled(false);
  f->RemoteTalkBtn->SetEnabled(false);
  f->RemoteUpdateBtn->SetEnabled(false);
  f->RemoteResetBtn->SetEnabled(false);
  f->RemotePlay->SetEnabled(false);
  f->NetBackupBtn->SetEnabled(false);
  f->StatusPanel->Hide();
  g_sysconfig.marker = 0;
  AdminConnected = false;
  // However the session ended, the listener hears every sender again before
  // the button shows the logout.
  if (f->UdpServer) f->UdpServer->EndAdmin();
  SetConnectButtonLook(false);
}

// 0 when the recorder confirmed the factory defaults, else -1.
int RestoreFactoryDefaults() {
  if (!MainForm) return -1;
  return AdminExchange(proto::kCmdFactoryDefaults) == proto::kCmdFactoryDefaults + 1 ? 0 : -1;
}

}  // namespace

void ShowAdminFailure(const char* textId, const char* lostTextId) {
  const bool lost = MainForm && MainForm->TakeSessionLostNotice();
  const char* shown = lost && lostTextId ? lostTextId : textId;
  ui::ShowBoxById(ui::BoxKind::Error, shown);
}

void AdminLogout() {
  if (MainForm) EndSession(MainForm, true);
}

bool RebootRecorder() {
  TMainForm* f = MainForm;
  if (!f) return false;
  for (int w = 0; w < kWindowSlots; ++w) {
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (c && Wall().StateOf(w) == TWallState::Live && c->hostName == AdminHostName) DisconnectWindow(w);
  }
  // The tour would only open the rebooting recorder's windows again.
  if (f->Touring || f->TourSuspended) f->StopTour();
  if (AdminConnected) EndSession(f, false);
  const uint16_t reply = AdminExchange(proto::kCmdReboot);
  RemoteHost.Close();
  f->StartPlayBack->SetEnabled(false);
  f->StopPlayBack->SetEnabled(false);
  f->NoAutoReconnect = true;
  if (reply == proto::kCmdReboot + 1) {
    ui::ShowBox(ui::BoxKind::Information, ui::LoadText("IDM_M69"));
    return true;
  }
  ErrorBox("IDM_M70");
  return false;
}

void TMainForm::StartStatusReport() {
  if (!AdminConnected) return;
  SendReportsOn();
  ResetStatusLists();
  UserMessageLV->Items->Clear();
  ChannelStatusLV->Items->Clear();
}

void TMainForm::BindAdminHandlers() {
  RemoteConnectBtn->OnClick = [this](TObject* s) { RemoteConnectBtnClick(s); };
  RemoteConfigBtn->OnClick = [this](TObject* s) { RemoteConfigBtnClick(s); };
  RemoteResetBtn->OnClick = [this](TObject* s) { RemoteResetBtnClick(s); };
  RemoteSysConfig->OnClick = [this](TObject* s) { RemoteSysConfigClick(s); };
  MnuSetDefault->OnClick = [this](TObject* s) { MnuSetDefaultClick(s); };
  RemoteRecordConfig->OnClick = [this](TObject* s) { RemoteRecordConfigClick(s); };
  BindRecorderStateHandlers();
  RemoteHost.OnLost = [this] { AdminSessionLost(); };
  SetMessageHandler(WM_ADMIN_SESSION_LOST, [this](TMessage& m) {
    if (TakeSessionLostNotice()) ui::ShowBox(ui::BoxKind::Error, ui::LoadText(kSessionLostTextId));
    m.Result = 0;
    return true;
  });
}

// Whatever exchange lost the session, the window shows the operator logged
// out at once. The box waits for the exchange to return: a failure box of its
// own (ShowAdminFailure) takes the notice over.
void TMainForm::AdminSessionLost() {
  if (!AdminConnected) return;
  LogOutAdministrator();
  sessionLostUntold_ = true;
  PostMessage(Handle(), WM_ADMIN_SESSION_LOST, 0, 0);
}

bool TMainForm::TakeSessionLostNotice() {
  const bool untold = sessionLostUntold_;
  sessionLostUntold_ = false;
  return untold;
}

void TMainForm::LogOutAdministrator() {
  AdminLogout();
  AlarmInputMask = 0;
  if (UdpServer) UdpServer->ClearAdmin();
  HostLable->SetCaption("");
  StartPlayBack->SetEnabled(false);
  StopPlayBack->SetEnabled(false);
  UserLevel = 0;
}

void TMainForm::RemoteConnectBtnClick(TObject*) {
  if (AdminConnected) {
    LogOutAdministrator();
    return;
  }

  AdminConnect->SetCaption(ui::LoadText("ID_ADMINCONNECT_C"));
  AdminConnect->CB_server->SetEnabled(true);
  if (AdminConnect->ShowModal() != mrOk) return;
  RemoteHost.Host = AdminConnect->HostIP;
  RemoteHost.Port = AdminConnect->HostPort;
  AdminConnect->Password->Clear();

  auto socket = std::make_shared<TSessionSocket>();
  RemoteHost.Attach(socket);
  auto* progress = new TConnectProgress(this, AdminConnect->HostPassword, socket);
  progress->Address = RemoteHost.Host;
  progress->Port = RemoteHost.Port;
  progress->HostName = AdminConnect->HostName;
  progress->AdminMode = true;
  const int chosen = AdminConnect->CB_server->ItemIndex();
  const std::string server = chosen >= 0 ? AdminConnect->CB_server->Items->Get(chosen) : std::string();
  progress->SetLabelText([shown = ShownName(server)] {
    return ui::LoadText("ID_PROGRESS_LC1") + ":" + shown + ui::LoadText("ID_PROGRESS_LC2");
  });
  progress->ShowModal();

  if (progress->Succeeded && !progress->Cancelled) {
    RemoteConfigBtn->SetEnabled(true);
    RemoteResetBtn->SetEnabled(UserLevel > 1);
    RemotePlay->SetEnabled(UserLevel > 1);
    NetBackupBtn->SetEnabled(UserLevel > 1);
    RemoteTalkBtn->SetEnabled(UserLevel > 2);
    RemoteUpdateBtn->SetEnabled(UserLevel > 2);
    StatusPanel->SetVisible(UserLevel > 2);
    AdminConnected = true;
    SetConnectButtonLook(true);
    AdminHostName = AdminConnect->HostName;
    if (HostBook) HostBook->LoadAdminChannelCount(AdminHostName, &AdminChannelCount);
    HostLable->SetCaption(ShownName(AdminHostName));
    StartStatusListener();
    StartStatusReport();
    ResetIdleCount();
  } else {
    // A failed or cancelled login leaves no connection behind. A cancel also
    // ends the worker's wait at once; the worker keeps the socket object
    // until it has finished with it.
    if (progress->Cancelled && socket->Valid()) shutdown(socket->Get(), SD_BOTH);
    RemoteHost.Close();
    if (!progress->Cancelled && !progress->Error) ui::ShowBox(ui::BoxKind::Error, RefusalBoxText(progress->ErrorText));
  }
  delete progress;
  NoAutoReconnect = false;
}

void TMainForm::RemoteConfigBtnClick(TObject*) {
  RemoteSysInfo->SetEnabled(UserLevel > 0);
  RemoteLogMenu->SetEnabled(UserLevel > 0);
  MnuExternSwitch->SetEnabled(UserLevel > 0);
  MnuSplitMode->SetEnabled(UserLevel > 1);
  MnuWEBUpgrade->SetEnabled(UserLevel > 1);
  RemoteSysConfig->SetEnabled(UserLevel > 2);
  RemoteRecordConfig->SetEnabled(UserLevel > 2);
  MnuSetDefault->SetEnabled(UserLevel > 2);
  MnuRemoteRecord->SetEnabled(UserLevel > 2);
  const TPoint at = ClientToScreen(TPoint(RemoteConfigBtn->Left(), RemoteConfigBtn->Top()));
  RemoteConfigMenu->Popup(at.X, at.Y);
}

// The records come on a worker while the window answers; the dialog opens
// once they are in.
void TMainForm::RemoteSysConfigClick(TObject*) {
  FetchConfig(false, true, [this](TConfigFetch& f) {
    if (f.sessionGone) return;
    if (!f.sysRead || !korvex::HasConfigMarker(g_sysconfig)) {
      ShowAdminFailure("IDM_M10");
      AdminLogout();
      return;
    }
    // A clock that could not be read is told and ends the session; the pages
    // still show the record, with the local time.
    if (!f.clockRead) {
      ShowAdminFailure("IDM_M9");
      AdminLogout();
    }
    auto* dialog = new TSystemConfig(this);
    if (f.clockRead) dialog->SetRecorderClock(f.dateHalf, f.timeHalf);
    dialog->ShowModal();
    delete dialog;
  });
}

// Both records are fetched afresh: a record left from an earlier opening must
// not be written back when a fetch fails.
void TMainForm::RemoteRecordConfigClick(TObject*) {
  FetchConfig(true, false, [this](TConfigFetch& f) {
    if (f.sessionGone) return;
    if (!f.sysRead || !f.recRead || !korvex::HasConfigMarker(g_sysconfig)) {
      ShowAdminFailure("IDM_M8");
      if (AdminConnected) AdminLogout();
      return;
    }
    auto* dialog = new TRecorderConfig(this);
    dialog->ShowModal();
    delete dialog;
  });
}

void TMainForm::RemoteResetBtnClick(TObject*) {
  if (!Confirmed("IDM_M11")) return;
  if (!Confirmed("IDM_M129")) return;
  RebootRecorder();
}

void TMainForm::MnuSetDefaultClick(TObject*) {
  if (!Confirmed("IDM_M360", ui::BoxKind::Question)) return;
  if (RestoreFactoryDefaults() != 0) {
    ShowAdminFailure("IDM_M361", kSessionLostTextId);
    return;
  }
  if (ui::ShowBox(ui::BoxKind::Question, ui::LoadText("IDM_M362"), MB_YESNO) == IDYES) RebootRecorder();
}
