// The frame view seen from the main window: its start, the keep-alive of a
// datagram stream and the close request.
#include <memory>

#include "client/F_FramePlay.h"
#include "client/Livesession.h"
#include "client/Main.h"
#include "client/StartFrame.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/login.h"
#include "recorder/proto/stream.h"
#include "ui/dialogs.h"

namespace {

// 19000 + 50 x 9: the port range after the nine video windows'.
constexpr int kFrameUdpSlot = 9;

void SendFrameRequest(const proto::STREAMREQUEST& r) {
  uint8_t bytes[proto::kStreamRequestSize];
  proto::EncodeStreamRequest(r, bytes);
  if (FrameTransport == 0) {
    if (FrameSocket) SendAll(FrameSocket->Get(), bytes, sizeof bytes);
  } else {
    FrameUdp.SendTo(bytes, sizeof bytes);
  }
}

void FrameError() { ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M102")); }

}  // namespace

void TMainForm::BindFrameHandlers() {
  FramePlay->OnClick = [this](TObject* s) { FramePlayClick(s); };
  RemotePlayBtn->OnClick = [this](TObject* s) { RemotePlayBtnClick(s); };
  TmFrame->OnTimer = [this](TObject* s) { TmFrameTimer(s); };
}

void TMainForm::FramePlayClick(TObject*) {
  // A second start while a view runs would take its sockets from under the player.
  if (FrameViewOpen && FramePlayForm && FramePlayForm->Running()) {
    FramePlayForm->Show();
    return;
  }
  auto* dlg = new TStartFrameForm(this);
  dlg->Connect = [this](const std::string& ip, int port, const std::string& password, uint32_t mask) {
    return ConnectFrameView(ip, port, password, mask);
  };
  const TModalResult result = dlg->ShowModal();
  Free(dlg);
  if (result != mrOk) return;
  if (!FramePlayForm) {
    FramePlayForm = new TF_FramePlay(this);
    FramePlayForm->OnCloseStream = [this] { CloseFrameStream(); };
  }
  FrameViewOpen = false;
  FramePlayForm->BeginStart();
  FramePlayForm->Show();
  // Showing activates the form, which starts the player; a form shown
  // without activation is started here the same way.
  if (!FramePlayForm->Activated()) FramePlayForm->FormActivate(FramePlayForm);
  FrameViewOpen = true;
}

void TMainForm::RemotePlayBtnClick(TObject* Sender) {
  if (FramePlayForm && FramePlayForm->Running()) {
    FramePlayForm->Show();
    FramePlayForm->BringToFront();
    return;
  }
  FramePlayClick(Sender);
}

void TMainForm::TmFrameTimer(TObject*) {
  uint8_t bytes[proto::kStreamRequestSize];
  proto::EncodeStreamRequest(proto::MakeKeepAlive(static_cast<uint8_t>(FrameSession), 0), bytes);
  FrameUdp.SendTo(bytes, sizeof bytes);
}

void TMainForm::CloseFrameStream() {
  SendFrameRequest(proto::MakeStreamClose(static_cast<uint8_t>(FrameSession), 0));
  TmFrame->SetEnabled(false);
}

bool TMainForm::ConnectFrameView(const std::string& ip, int port, const std::string& password, uint32_t mask) {
  FrameMask = mask;
  FrameUdp.Close();
  FrameSocket = std::make_unique<TSessionSocket>();
  int size = 0x20000;
  if (!FrameSocket->Valid() ||
      setsockopt(FrameSocket->Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size) != 0 ||
      !ConnectWithin(FrameSocket->Get(), ip.c_str(), port)) {
    FrameSocket.reset();
    FrameError();
    return false;
  }
  const TLoginReply login = ExchangeLogin(FrameSocket->Get(), proto::kLoginFrameView, password);
  ApplyLogin(proto::kLoginFrameView, -1, login, nullptr);
  if (login.result != 1) {
    FrameSocket.reset();
    // A refusal shows nothing here; a login that got no answer is a failed connection.
    if (login.result < 0) FrameError();
    return false;
  }
  FrameSession = login.session;
  if (!SetUpUdp(FrameUdp, kFrameUdpSlot, ip.c_str(), port)) {
    FrameUdp.Close();
    FrameSocket.reset();
    return false;
  }
  uint8_t replyBytes[proto::kStreamReplySize];
  const bool answered = ExchangeStreamRequest(FrameUdp, proto::MakeFrameViewOpen(login.session, mask), replyBytes);
  proto::STREAMREPLY reply;
  if (!proto::DecodeStreamReply(replyBytes, sizeof replyBytes, &reply) ||
      reply.header.command != proto::kCmdStreamReply) {
    // The request may have come through and only its reply been lost: the
    // recorder would then stream to a port nobody reads until the session
    // times out. Closing a stream that never started does no harm.
    if (!answered) {
      uint8_t close[proto::kStreamRequestSize];
      proto::EncodeStreamRequest(proto::MakeStreamClose(static_cast<uint8_t>(login.session), 0), close);
      FrameUdp.SendTo(close, sizeof close);
    }
    FrameUdp.Close();
    FrameSocket.reset();
    FrameError();
    return false;
  }
  FrameStandard = reply.standard;
  FrameResolution = reply.resolution;
  FrameTransport = reply.transport == proto::kTransportUdp ? 1 : 0;
  if (FrameTransport == 1) TmFrame->SetEnabled(true);
  return true;
}
