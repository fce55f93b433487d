/*
 * Sends a file to the recorder over the administrator session and shows the progress of both
 * sides. RunExchange keeps a fixed order: a start packet with the size, data blocks that are each
 * answered before the next goes out, the checksum, then progress reports until the recorder has
 * handled the whole size. base_ selects the command codes, so different dialogs can share the
 * exchange.
 */
#include "client/Upgradeform.h"

#include <fstream>
#include <vector>

#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Upgradeids.h"
#include "recorder/net/netwait.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/upgrade.h"
#include "ui/dialogs.h"

namespace {

// The title bar's close button and the system menu's close item: greyed while
// a transfer runs, as the exchange is the only way out then.
void GreyClose(HWND form) { EnableMenuItem(GetSystemMenu(form, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); }

}  // namespace

int UpgradeProgressWaitMs() {
  // A recorder wait below 8000 ms is used as it stands, a longer one becomes 30 s: 500 gives 500,
  // 8000 gives 30000.
  const int wait = RecorderWaitMs();
  return wait < 8000 ? wait : 30000;
}

TUpgradeForm::TUpgradeForm(TComponent* AOwner, const char* className, uint16_t base)
    : TForm(AOwner, className), base_(base) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(460, 260);
  auto* transfer = ui::Make<TGroupBox>(this, {this, 8, 8, 444, 50, "File transfer", "ID_NEWREMOTE_LC1"});
  FileBar = ui::Make<TProgressBar>(this, {transfer, 12, 20, 420, 18, "", nullptr, upgradeids::kFileBar});
  auto* recorder = ui::Make<TGroupBox>(this, {this, 8, 62, 444, 50, "Recorder", "ID_NEWREMOTE_LC2"});
  RecorderBar = ui::Make<TProgressBar>(this, {recorder, 12, 20, 420, 18, "", nullptr, upgradeids::kRecorderBar});
  auto* info = ui::Make<TGroupBox>(this, {this, 8, 116, 444, 100, "File", "ID_NEWREMOTE_LC3"});
  auto field = [this, info](int y, int id) {
    TEdit* e = ui::Make<TEdit>(this, {info, 12, y, 420, 21, "", nullptr, id});
    e->SetReadOnly(true);
    return e;
  };
  FileSize = field(18, upgradeids::kFileSize);
  FileName = field(44, upgradeids::kFileName);
  FileDate = field(70, upgradeids::kFileDate);
  ChooseButton = ui::Make<TButton>(this, {this, 240, 226, 100, 25, "Choose file", "ID_NEWREMOTE_BC1",
                                          upgradeids::kChoose});
  UpgradeButton = ui::Make<TButton>(this, {this, 352, 226, 100, 25, "Upgrade", "ID_NEWREMOTE_BC2",
                                           upgradeids::kUpgrade});
  // Nothing in this class enables the button again; whoever fills in FileName, which RunExchange
  // opens, has to do it.
  UpgradeButton->SetEnabled(false);
  UpgradeButton->OnClick = [this](TObject*) { RunExchange(); };
  OpenDialog1 = new TOpenDialog(this);
}

void TUpgradeForm::RunExchange() {
  // Binary mode keeps line ends untranslated, so the bytes read match the size announced.
  std::ifstream file(FileName->Text(), std::ios::binary);
  uint64_t size = 0;
  if (file) {
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg gives -1 on failure; the limit is put in its place so that the test below refuses the
    // file.
    size = end < 0 ? proto::kUpgradeSizeLimit : static_cast<uint64_t>(end);
  }
  // The start packet names the size in 32 bits.
  if (!file || size >= proto::kUpgradeSizeLimit) {
    ui::ShowBoxById(ui::BoxKind::Warning, "IDM_M19");
    return;
  }
  FileOpened();
  // The item is not enabled again, because each path from here on ends the dialog.
  GreyClose(Handle());

  TRemoteHost& host = RemoteHost;
  const proto::UpgradeCommands cmd = proto::UpgradeCommandsOf(base_);
  uint8_t head[proto::kCmdHeaderSize];
  // False both when nothing arrives and when the code is another one. Only a header is read, so
  // any further bytes of a reply would be taken for the next header.
  auto replyIs = [&host, &head](uint16_t want) {
    return host.RecvAll(head, sizeof head) && proto::CommandCodeOf(head) == want;
  };
  // Failures end with mrOk too, so the modal result does not tell whether the upgrade worked.
  auto end = [this] { SetModalResult(mrOk); };

  uint8_t packet[proto::kUpgradePacketSize];
  proto::EncodeUpgradePacket(cmd.start, static_cast<uint32_t>(size), packet);
  if (host.Send(packet, sizeof packet) != static_cast<int>(sizeof packet) || !replyIs(cmd.start_reply)) {
    ShowAdminFailure("IDM_M20");
    // This method logs out only when the start fails; the later failures just close the dialog.
    AdminLogout();
    return end();
  }
  StartAccepted();

  uint32_t sum = 0;
  uint64_t sent = 0;
  std::vector<uint8_t> block(proto::kCmdHeaderSize + proto::kUpgradeBlockData);
  for (;;) {
    uint8_t data[proto::kUpgradeBlockData];
    file.read(reinterpret_cast<char*>(data), sizeof data);
    // The last block may be short: a file of two full blocks and 10 bytes gives full, full, 10,
    // then 0, which ends the loop. An empty file goes straight to the checksum.
    const size_t n = static_cast<size_t>(file.gcount());
    if (n == 0) break;
    // The sum runs over the file's bytes alone, without the block headers, and carries on from
    // block to block.
    sum = proto::AddToChecksum(sum, data, n);
    const int bytes = static_cast<int>(proto::EncodeUpgradeBlock(cmd.block, data, n, block.data()));
    if (host.Send(block.data(), bytes) != bytes || !replyIs(cmd.block_reply)) {
      ShowAdminFailure("IDM_M21");
      return end();
    }
    sent += n;
    FileBar->SetPosition(proto::UpgradePercent(sent, size));
  }
  file.close();

  proto::EncodeUpgradePacket(cmd.checksum, sum, packet);
  if (host.Send(packet, sizeof packet) != static_cast<int>(sizeof packet) || !replyIs(cmd.checksum_reply)) {
    ShowAdminFailure("IDM_M22");
    return end();
  }

  for (;;) {
    uint8_t report[proto::kUpgradePacketSize];
    uint16_t command = 0;
    uint32_t value = 0;
    // The deadline is new for each report, so the whole phase may last far longer than one wait as
    // long as reports keep coming.
    const bool got = host.RecvAll(report, sizeof report, RecorderDeadline(UpgradeProgressWaitMs()));
    if (got) proto::DecodeUpgradePacket(report, &command, &value);
    if (!got || command != cmd.progress) {
      ShowAdminFailure("IDM_M23");
      return end();
    }
    RecorderBar->SetPosition(proto::UpgradePercent(value, size));
    // value counts bytes, not percent, and is compared with the announced size.
    if (value >= size) break;
  }

  // The recorder is rebooted only after a Yes, and the second message appears only if
  // RebootRecorder succeeds.
  if (ui::ShowBoxById(ui::BoxKind::Information, "IDM_M24", MB_YESNO) == IDYES && RebootRecorder())
    ui::ShowBoxById(ui::BoxKind::Information, "IDM_M25");
  end();
}
