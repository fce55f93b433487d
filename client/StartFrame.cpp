/*
 * Lets the user pick a recorder, its channels and a password, then starts the frame view.
 * Activation fills the combo box from the children of root_, and each choice goes through
 * LoadHostChannels, which keeps the address and port and relabels the check boxes. OK folds the
 * boxes into a bit mask, passes everything to the Connect callback and turns its answer into the
 * modal result.
 */
#include "client/StartFrame.h"

#include <algorithm>

#include "client/Frameids.h"
#include "client/Shell.h"
#include "recorder/hostbook/hostbook.h"
#include "ui/dialogs.h"

TStartFrameForm::TStartFrameForm(TComponent* AOwner) : TForm(AOwner, "TStartFrameForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Frame view");
  Texts.Caption(this, "ID_FRAME_C");
  SetClientSize(280, 330);
  OnActivate = [this](TObject* s) { FormActivate(s); };
  StaticText2 = ui::Make<TStaticText>(this, {this, 10, 14, 70, 17, "Recorder:", "ID_FRAME_LC1"});
  CB_host = ui::Make<TComboBox>(this, {this, 86, 10, 184, 21, "", nullptr, frameids::kHost},
                                [](TComboBox* c) { c->SetStyle(csDropDownList); });
  CB_host->OnSelect = [this](TObject* s) { CB_hostSelect(s); };
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 10, 40, 260, 196, "Channels", "ID_FRAME_GC", frameids::kChannelGroup});
  // Two columns of eight: k = 5 is channel 6, at x = 10 + 124 = 134 and y = 20 + 2 * 21 = 62.
  for (int k = 0; k < 16; ++k) {
    // Odd numbers on the left, even on the right.
    CB[k] = ui::Make<TCheckBox>(this, {GroupBox1, 10 + (k % 2) * 124, 20 + (k / 2) * 21, 118, 18,
                                       "Channel " + std::to_string(k + 1),
                                       ("IDD_FRAME_CHANNEL" + std::to_string(k + 1)).c_str(),
                                       frameids::kChannelBox + k});
  }
  StaticText1 = ui::Make<TStaticText>(this, {this, 10, 250, 70, 17, "Password:", "ID_ADMINCONNECT_LC2"});
  EdtPwd = ui::Make<TEdit>(this, {this, 86, 246, 184, 21, "", nullptr, frameids::kPassword});
  EdtPwd->SetMaxLength(6);
  EdtPwd->SetPasswordChar('*');
  OK = ui::Make<TButton>(this, {this, 60, 290, 75, 25, "OK", "IDOK", frameids::kOk});
  Cancel = ui::Make<TButton>(this, {this, 150, 290, 75, 25, "Cancel", "IDCANCEL", frameids::kCancel});
  OK->SetDefault(true);
  DefaultButton = OK;
  CancelButton = Cancel;
  Cancel->ModalResult = mrCancel;
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  // Without a host book an empty node stands in, and the tests of root_ below then leave the list
  // empty.
  root_ = MainHostBook() ? MainHostBook()->Root() : TBookNode();
}

void TStartFrameForm::FormActivate(TObject*) {
  Texts.Load();
  CB_host->Items->Clear();
  if (root_) {
    for (const TBookNode& host : root_.Children()) CB_host->Items->Add(host.Attribute("Name"));
  }
  CB_host->SetItemIndex(CB_host->Items->Count() > 0 ? 0 : -1);
  // With no host the name is empty, which makes LoadHostChannels disable all the boxes.
  LoadHostChannels(CB_host->ItemIndex() >= 0 ? CB_host->Items->Get(CB_host->ItemIndex()) : std::string());
  EdtPwd->Clear();
}

void TStartFrameForm::CB_hostSelect(TObject*) {
  if (CB_host->ItemIndex() >= 0) LoadHostChannels(CB_host->Items->Get(CB_host->ItemIndex()));
}

void TStartFrameForm::LoadHostChannels(const std::string& name) {
  TBookNode host;
  if (root_ && !name.empty()) {
    for (const TBookNode& h : root_.Children()) {
      if (h.Attribute("Name") == name) {
        host = h;
        break;
      }
    }
  }
  int count = 0;
  if (host) {
    count = host.AttributeIntDef("num", 0);
    ip_ = host.Attribute("IP");
    port_ = host.AttributeIntDef("Port", 0);
  }
  // The checked state stays: a box checked for an earlier host still counts.
  for (TCheckBox* box : CB) {
    // All 16 boxes are blanked first, so going from a 16-channel host to one with 4 leaves no old
    // names behind.
    box->SetEnabled(false);
    box->SetCaption("");
  }
  static const int kCounts[] = {2, 4, 8, 13, 16};
  // A num outside the table, such as 5, leaves all the boxes disabled.
  if (!host || std::find(std::begin(kCounts), std::end(kCounts), count) == std::end(kCounts)) return;
  // A host book may hold fewer channel elements than its count.
  const int shown = std::min(count, host.ChildCount());
  // With num = 8 and six channel elements, boxes 0 to 5 are enabled and the rest stay blank.
  for (int k = 0; k < shown; ++k) {
    CB[k]->SetEnabled(true);
    CB[k]->SetCaption(host.Child(k).Attribute("Name"));
  }
}

void TStartFrameForm::OKClick(TObject*) {
  if (CB_host->Items->Count() == 0 || CB_host->ItemIndex() < 0) return;
  uint32_t mask = 0;
  for (int k = 0; k < 16; ++k) {
    // Channel 1 is bit 0, so channels 1 and 3 give 1 + 4 = 5.
    if (CB[k]->Checked()) mask |= 1u << k;
  }
  if (mask == 0) {
    ui::ShowBox(ui::BoxKind::Error, ui::LoadText("IDM_M101"));
    return;
  }
  password_ = EdtPwd->Text();
  EdtPwd->Clear();
  // Calling an empty std::function throws, so an unset Connect counts as a failed connection.
  const bool connected = Connect && Connect(ip_, port_, password_, mask);
  SetModalResult(connected ? mrOk : mrCancel);
}
