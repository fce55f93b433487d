/*
 * Asks the recorder once for its information block and shows it as text. FormActivate sends a bare
 * command over the shared RemoteHost connection, then reads a header and the block. If any of this
 * fails, it reports the failure, ends the admin session and shows a fallback caption.
 */
#include "client/F_remote_information.h"

#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Recorderids.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/recorderlog.h"

TRemoteInformation::TRemoteInformation(TComponent* AOwner) : TForm(AOwner, "TRemoteInformation") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Recorder information");
  Texts.Caption(this, "ID_REMOTEINFO_C");
  SetClientSize(540, 130);
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 8, 8, 524, 76, "Version", "ID_REMOTEINFO_GC", recorderids::kInfoGroup});
  Information = ui::Make<TLabel>(this, {GroupBox1, 8, 32, 508, 20, "", nullptr, recorderids::kInfoText});
  Information->SetAlignment(taCenter);
  Return = ui::Make<TButton>(this, {this, 452, 96, 80, 25, "Return", "IDCANCEL2", recorderids::kInfoReturn});
  Return->ModalResult = mrCancel;
  Return->SetDefault(true);
  DefaultButton = Return;
  CancelButton = Return;
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

// The failure box activates the dialog again; the recorder is asked once.
void TRemoteInformation::FormActivate(TObject*) {
  if (!queried_) {
    queried_ = true;
    TRemoteHost& host = RemoteHost;
    uint8_t head[proto::kCmdHeaderSize];
    proto::EncodeBareCommand(proto::kCmdReadInfo, head);
    uint8_t info[proto::kDvrInfoSize];
    // The steps run left to right and stop at the first failure, so the block is read only after a
    // header whose code is the request plus one. head holds the request until it is sent and the
    // reply header afterwards.
    const bool ok = host.Send(head, sizeof head) == static_cast<int>(sizeof head) && host.RecvAll(head, sizeof head) &&
                    proto::CommandCodeOf(head) == proto::kCmdReadInfo + 1 && host.RecvAll(info, sizeof info);
    if (ok) {
      Information->SetCaption(proto::DvrInfoText(info));
    } else {
      ShowAdminFailure("IDM_M34");
      AdminLogout();
      Information->SetCaption(ui::LoadTextOr("ID_REMOTEINFO_UNKNOWN", "UNKOWN"));
    }
  }
  Texts.Load();
}
