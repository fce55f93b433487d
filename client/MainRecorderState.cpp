// The main window's commands that read what the recorder tells about itself,
// set its outputs and send it new software: information, logs, external
// switches, manual recording, firmware upgrade and package upload.
#include "client/F_new_remote_sys.h"
#include "client/F_remote_information.h"
#include "client/F_remote_log.h"
#include "client/F_remote_record.h"
#include "client/F_system_switch.h"
#include "client/F_web_upgrade.h"
#include "client/Main.h"
#include "client/Splitmode.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/switches.h"
#include "ui/dialogs.h"

void TMainForm::BindRecorderStateHandlers() {
  RemoteSysInfo->OnClick = [this](TObject* s) { RemoteSysInfoClick(s); };
  RemoteLogMenu->OnClick = [this](TObject* s) { RemoteLogMenuClick(s); };
  MnuExternSwitch->OnClick = [this](TObject* s) { MnuExternSwitchClick(s); };
  MnuRemoteRecord->OnClick = [this](TObject* s) { MnuRemoteRecordClick(s); };
  RemoteUpdateBtn->OnClick = [this](TObject* s) { RemoteUpdateBtnClick(s); };
  MnuWEBUpgrade->OnClick = [this](TObject* s) { MnuWEBUpgradeClick(s); };
  MnuSplitMode->OnClick = [this](TObject*) { ShowSplitKeypad(this); };
}

void TMainForm::RemoteUpdateBtnClick(TObject*) {
  std::unique_ptr<TNewRemoteSys> dialog(new TNewRemoteSys(this));
  dialog->ShowModal();
}

void TMainForm::MnuWEBUpgradeClick(TObject*) {
  if (FmWebUpgrade) return;
  std::unique_ptr<TFmWebUpgrade> dialog(new TFmWebUpgrade(this));
  FmWebUpgrade = dialog.get();
  dialog->ShowModal();
  FmWebUpgrade = nullptr;
}

void TMainForm::RemoteSysInfoClick(TObject*) {
  std::unique_ptr<TRemoteInformation> dialog(new TRemoteInformation(this));
  dialog->ShowModal();
}

void TMainForm::RemoteLogMenuClick(TObject*) {
  std::unique_ptr<TRemoteLog> dialog(new TRemoteLog(this));
  dialog->ShowModal();
}

void TMainForm::MnuExternSwitchClick(TObject*) {
  if (FmSystemSwitch) return;
  std::unique_ptr<TFmSystemSwitch> dialog(new TFmSystemSwitch(this));
  FmSystemSwitch = dialog.get();
  dialog->ShowModal();
  FmSystemSwitch = nullptr;
}

void TMainForm::MnuRemoteRecordClick(TObject*) {
  uint8_t request[proto::kCmdHeaderSize];
  proto::EncodeBareCommand(proto::kCmdRecordMask, request);
  RemoteHost.Send(request, sizeof request);
  uint8_t reply[proto::kRecordMaskReplySize] = {};
  // The mask is read whatever the code says, so the session stays in step.
  if (!RemoteHost.RecvAll(reply, proto::kCmdHeaderSize) ||
      !RemoteHost.RecvAll(reply + proto::kCmdHeaderSize, proto::kRecordMaskReplySize - proto::kCmdHeaderSize))
    return;  // the session is gone, and its box says so
  uint16_t command = 0, mask = 0;
  proto::DecodeRecordMaskReply(reply, &command, &mask);
  if (command != proto::kRecordMaskReply) {
    ui::ShowBox(ui::BoxKind::Information, ui::LoadText("IDM_M108"));
    return;
  }
  std::unique_ptr<TFmRemoteRecord> dialog(new TFmRemoteRecord(this, mask));
  FmRemoteRecord = dialog.get();
  dialog->ShowModal();
  FmRemoteRecord = nullptr;
}
