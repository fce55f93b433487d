/*
 * Edits a sixteen-bit channel mask kept as an attribute of one channel element in the host book.
 * The constructor looks that channel up by the two global names, so they must be set before the
 * form is built. Activation turns the mask into ticked boxes, and OK rebuilds it from the boxes
 * and saves it. The host node, channel index and mask found by the lookup tie these steps
 * together.
 */
#include "client/Setalarm.h"

#include <algorithm>
#include <vector>

#include "client/Booksave.h"
#include "client/Shell.h"
#include "client/Tourids.h"
#include "recorder/hostbook/tourplan.h"

std::wstring AlarmSetHost = L"0";
std::wstring AlarmSetChannel = L"0";

TAlarmSetForm::TAlarmSetForm(TComponent* AOwner) : TForm(AOwner, "TAlarmSetForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Channel-linked recording");
  Texts.Caption(this, "ID_ALARMSET_C");
  SetClientSize(260, 260);
  OnActivate = [this](TObject* s) { FormActivate(s); };
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 8, 8, 244, 206, "", nullptr, tourids::kAlarmGroup});
  for (int k = 0; k < 16; ++k) {
    // Odd numbers on the left, even on the right.
    CB[k] = ui::Make<TCheckBox>(
        this, {GroupBox1, 10 + (k % 2) * 116, 20 + (k / 2) * 22, 110, 18, "", nullptr, tourids::kAlarmBox + k});
  }
  B_edit2 = ui::Make<TButton>(this, {this, 92, 224, 75, 25, "OK", "IDOK", tourids::kAlarmOk});
  B_cancel2 = ui::Make<TButton>(this, {this, 177, 224, 75, 25, "Cancel", "IDCANCEL", tourids::kAlarmCancel});
  B_edit2->SetDefault(true);
  DefaultButton = B_edit2;
  CancelButton = B_cancel2;
  B_cancel2->ModalResult = mrCancel;
  B_edit2->OnClick = [this](TObject* s) { B_edit2Click(s); };
  mask_ = ReadAlarmRecordMask(AlarmSetHost, AlarmSetChannel);
}

int TAlarmSetForm::ReadAlarmRecordMask(const std::wstring& hostName, const std::wstring& channelName) {
  num_ = 0;
  channelIndex_ = -1;
  const TBookNode root = MainBookDocument()->DocumentElement();
  if (!root) return 0;
  for (int h = 0; h < root.ChildCount(); ++h) {
    if (root.Child(h).AttributeW("Name") == hostName) {
      host_ = root.Child(h);
      break;
    }
  }
  if (!host_) return 0;
  // Kept even when the channel is not found below: the boxes are still offered then, but OK stores
  // nothing because channelIndex_ stays -1.
  num_ = TourParamInt(host_.Attribute("num"), 0);
  // num may exceed the channel elements present; the smaller count keeps Child(c) on existing
  // ones.
  const int count = std::min(num_, host_.ChildCount());
  for (int c = 0; c < count; ++c) {
    if (host_.Child(c).AttributeW("Name") != channelName) continue;
    channelIndex_ = c;
    // A mask that is not a whole number opens as no channel.
    return TourParamInt(host_.Child(c).Attribute("AlarmRecord"), 0) & 0xFFFF;
  }
  return 0;
}

void TAlarmSetForm::FormActivate(TObject*) {
  GroupBox1->SetCaption(ui::Narrow(AlarmSetChannel));
  Texts.Load();
  for (TCheckBox* box : CB) {
    box->SetEnabled(false);
    box->SetCaption("");
  }
  static const int kCounts[] = {2, 4, 8, 13, 16};
  // Any other count, such as 10, leaves all sixteen boxes disabled and blank.
  if (std::find(std::begin(kCounts), std::end(kCounts), num_) != std::end(kCounts)) {
    // Only boxes with a channel element behind them.
    const int shown = std::min(num_, host_ ? host_.ChildCount() : 0);
    for (int k = 0; k < shown; ++k) {
      CB[k]->SetEnabled(true);
      CB[k]->SetCaption(host_.Child(k).Attribute("Name"));
    }
  }
  // Disabled boxes are ticked from the mask too. OK reads all sixteen, so with 4 channels a mask
  // of 0x8001 keeps bit 15.
  for (int k = 0; k < 16; ++k) CB[k]->SetChecked((mask_ >> k) & 1);
}

void TAlarmSetForm::B_edit2Click(TObject*) {
  mask_ = 0;
  for (int k = 0; k < 16; ++k) {
    if (CB[k]->Checked()) mask_ |= 1 << k;
  }
  if (host_ && channelIndex_ >= 0) {
    TBookNode channel = host_.Child(channelIndex_);
    // Remembered before SetAttribute overwrites the old value.
    std::vector<TSavedAttribute> saved{Remember(channel, "AlarmRecord")};
    channel.SetAttribute("AlarmRecord", mask_);
    SaveBookOrUndo(saved);
  }
  SetModalResult(mrOk);
}
