/*
 * Shows the recorder's switch outputs as check boxes and sends a command for each box the operator
 * clicks. Each activation loads the texts and names, asks the recorder for the switch state and
 * copies its bits into the boxes. The filling_ flag is set while code changes a box, so that the
 * click handler does not send that change back. A failed exchange in either direction disables the
 * boxes through SessionEnded.
 */
#include "client/F_system_switch.h"

#include "client/Adminsession.h"
#include "client/Recorderids.h"
#include "recorder/proto/cmdheader.h"
#include "recorder/proto/commands.h"
#include "recorder/proto/switches.h"
#include "ui/inifile.h"
#include "ui/strconv.h"

TFmSystemSwitch* FmSystemSwitch = nullptr;

TFmSystemSwitch::TFmSystemSwitch(TComponent* AOwner) : TForm(AOwner, "TFmSystemSwitch") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("External switch");
  SetClientSize(300, 160);
  GroupBox1 =
      ui::Make<TGroupBox>(this, {this, 8, 8, 284, 144, "Switch output", nullptr, recorderids::kSwitchGroup});
  // Switches count from 1 and the arrays from 0. Labels and Boxes have four entries, so
  // kSwitchCount must not exceed 4. Switch 3, for example, uses entry 2 and stands at y = 24 + 28
  // * 2 = 80.
  for (int k = 1; k <= proto::kSwitchCount; ++k) {
    const int y = 24 + 28 * (k - 1);
    Labels[k - 1] = ui::Make<TLabel>(
        this, {GroupBox1, 12, y + 2, 150, 16, "Switch" + std::to_string(k), nullptr, recorderids::kSwitchLabelBase + k});
    TCheckBox* box =
        ui::Make<TCheckBox>(this, {GroupBox1, 170, y, 100, 20, "On", nullptr, recorderids::kSwitchBoxBase + k});
    box->Tag = k;
    box->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    Boxes[k - 1] = box;
  }
  Texts.Caption(this, "ID_EXTERNAL_SWITCH_CAPTION");
  Texts.Caption(GroupBox1, "ID_EXTERNAL_SWITCH_GROUP");
  Texts.AfterLoad = [this] {
    for (int k = 1; k <= proto::kSwitchCount; ++k) {
      Labels[k - 1]->SetCaption(ui::LoadText("ID_EXTERNAL_SWITCH") + std::to_string(k));
      Boxes[k - 1]->SetCaption(ui::LoadText("ID_EXTERNAL_SWITCH_OPEN"));
    }
    // Must come after the loop: the captions just set are the defaults for names the file does not
    // have, and the loop would overwrite names read earlier.
    ReadSwitchNames();
  };
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TFmSystemSwitch::FormActivate(TObject*) {
  // The names of "SwitchName.ini" come with the texts (AfterLoad): without
  // the program's texts the file is not read.
  Texts.Load();

  TRemoteHost& host = RemoteHost;
  uint8_t request[proto::kCmdHeaderSize];
  proto::EncodeBareCommand(proto::kCmdReadSwitches, request);
  uint8_t reply[proto::kSwitchStateSize] = {};
  if (host.Send(request, sizeof request) != static_cast<int>(sizeof request) || !host.RecvAll(reply, sizeof reply)) {
    // A silent or broken recorder ends the session (a late reply would answer
    // the next command). The main window tells the operator; no box here may
    // look as if it could still set a switch.
    SessionEnded();
    return;
  }
  uint16_t command = 0;
  uint32_t bits = 0;
  proto::DecodeSwitchState(reply, &command, &bits);
  // A complete reply to something else leaves the boxes as they were, and they stay usable.
  if (command != proto::kSwitchStateReply) return;
  filling_ = true;
  for (int k = 1; k <= proto::kSwitchCount; ++k) Boxes[k - 1]->SetChecked(proto::SwitchIsOn(bits, k));
  filling_ = false;
}

void TFmSystemSwitch::ReadSwitchNames() {
  const std::string file = ui::ProgramFolder() + "SwitchName.ini";
  if (!ui::FileExists(file)) return;
  TIniFile ini(file);
  // Each recorder has its own section, named by its host. A missing key yields the present
  // caption, so that label does not change.
  const std::string& section = RemoteHost.Host;
  for (int k = 1; k <= proto::kSwitchCount; ++k) {
    TLabel* label = Labels[k - 1];
    label->SetCaption(ini.ReadString(section, "DVRSwitch" + std::to_string(k), label->Caption()));
  }
}

// The box has already changed when this runs, so Checked() is the state the operator wants. No
// answer is read; a packet sent in full counts as success.
void TFmSystemSwitch::CheckBox1Click(TObject* Sender) {
  if (filling_) return;
  auto* box = static_cast<TCheckBox*>(Sender);
  proto::SWITCHSET set;
  set.number = static_cast<uint8_t>(box->Tag);
  set.state = box->Checked() ? 1 : 0;
  uint8_t packet[proto::kSwitchSetSize];
  proto::EncodeSwitchSet(set, packet);
  if (AdminConnected &&
      RemoteHost.Send(packet, sizeof packet) == static_cast<int>(sizeof packet))
    return;
  // Nothing reached the recorder: the box shows what it was.
  filling_ = true;
  box->SetChecked(!box->Checked());
  filling_ = false;
  SessionEnded();
}

void TFmSystemSwitch::SessionEnded() {
  for (TCheckBox* box : Boxes) box->SetEnabled(false);
}
