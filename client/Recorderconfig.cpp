// The frame of the recording configuration dialog: pages, change tracking,
// the channel lists, Apply, apply to all and the two child dialogs.
#include "client/Recorderconfig.h"

#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Motionarea.h"
#include "client/Recconfigids.h"
#include "client/Setrecordchannel.h"
#include "client/Tabpage.h"
#include "recorder/hostbook/locallog.h"
#include "ui/dialogs.h"

namespace ids = recconfigids;

namespace {

constexpr int kPageWidth = 700;
constexpr int kPageHeight = 340;

}  // namespace

TRecorderConfig::TRecorderConfig(TComponent* AOwner) : TForm(AOwner, "TRecorderConfig") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Recording configuration");
  Texts.Caption(this, "ID_RECORDERCONFIG_C");
  Texts.KeepDesignText = true;  // the German file does not have every text yet
  // Makes the client area 716 by 396: the pages keep an 8 pixel margin on each side, and the
  // button row below them runs from 360 to 385.
  SetClientSize(kPageWidth + 16, kPageHeight + 56);

  PageControl1 = ui::Make<TPageControl>(this, {this, 8, 8, kPageWidth, kPageHeight});
  PageControl1->SetCtlId(ids::kPages);
  PageControl1->PagesMadeWhenShown = true;
  TabSheet1 = AddTabPage(this, PageControl1, "Timer", "ID_RECORDERCONFIG_TC1");
  TabSheet2 = AddTabPage(this, PageControl1, "Alarm input", "ID_RECORDERCONFIG_TC2");
  TabSheet3 = AddTabPage(this, PageControl1, "Motion", "ID_RECORDERCONFIG_TC3");
  TabSheet4 = AddTabPage(this, PageControl1, "Segment", "ID_RECORDERCONFIG_TC4");
  PageControl1->OnChanging = [this](TObject* s, bool& allow) { PageControl1Changing(s, allow); };
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };

  BtnApplyAllItem = ui::Make<TButton>(
      this, {this, 8, kPageHeight + 20, 160, 25, "Apply to all channels", "ID_SCT2_LI7", ids::kApplyAll});
  BtnApplyAllItem->OnClick = [this](TObject* s) { BtnApplyAllItemClick(s); };
  Apply = ui::Make<TButton>(this, {this, kPageWidth - 160, kPageHeight + 20, 80, 25, "Apply", "IDOK3", ids::kApply});
  Apply->SetEnabled(false);
  Apply->OnClick = [this](TObject* s) { ApplyClick(s); };
  // Starts at 628 and is 80 wide, so it ends at 708, flush with the right edge of the pages.
  Return = ui::Make<TButton>(this, {this, kPageWidth - 72, kPageHeight + 20, 80, 25, "Return", "IDCANCEL2", ids::kReturn});
  Return->ModalResult = mrCancel;
  CancelButton = Return;

  // FillChoices and FillChannelLists write to lists that the Build methods create, so the pages
  // have to be built first.
  BuildTimerPage();
  BuildAlarmPage();
  BuildMotionPage();
  BuildSegmentPage();
  FillChoices();
  FillChannelLists();
  Texts.AfterLoad = [this] { FillChoices(); };
  OnShow = [this](TObject* s) { FormActivate(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TRecorderConfig::FormActivate(TObject*) {
  // The child dialogs activate the dialog again; the pages are filled from
  // the records only the first time.
  if (loaded_) return;
  // Set before anything is loaded: OnShow and OnActivate both lead here, and a later call would
  // overwrite unsaved edits with the records.
  loaded_ = true;
  Texts.Load();
  loading_ = true;
  LoadAllPages();
  loading_ = false;
  PageControl1->SetActivePage(TabSheet1);
}

void TRecorderConfig::OnEditChange(TObject*) {
  // Filling a page changes its controls too; without the loading_ test a load could count as an
  // edit.
  if (loading_ || modified_) return;
  modified_ = true;
  Apply->SetEnabled(true);
}

// Stores the page into the block it showed; a refusal puts the list back on
// that block. Otherwise the page shows the entry now chosen.
bool TRecorderConfig::ChangeEntry(TComboBox* list, int* index, bool (TRecorderConfig::*store)(),
                                  void (TRecorderConfig::*load)()) {
  // The list already stands on the new entry while *index still names the old one. Going from
  // channel 1 to channel 3, the store writes timers[0], then *index becomes 2 and the load shows
  // timers[2].
  if (!(this->*store)()) {
    list->SetItemIndex(*index);
    return false;
  }
  *index = list->ItemIndex();
  loading_ = true;
  (this->*load)();
  loading_ = false;
  return true;
}

void TRecorderConfig::CbxChannelIndexChange(TObject* Sender) {
  if (ChangeEntry(CbxChannelIndex, &timerIndex_, &TRecorderConfig::StoreTimerPage, &TRecorderConfig::LoadTimerPage))
    OnEditChange(Sender);
}

void TRecorderConfig::CbxInputPortChange(TObject*) {
  ChangeEntry(CbxInputPort, &inputIndex_, &TRecorderConfig::StoreAlarmPage, &TRecorderConfig::LoadAlarmPage);
}

void TRecorderConfig::CbxVideoChannelChange(TObject*) {
  ChangeEntry(CbxVideoChannel, &motionIndex_, &TRecorderConfig::StoreMotionPage, &TRecorderConfig::LoadMotionPage);
}

void TRecorderConfig::PageControl1Changing(TObject*, bool& AllowChange) { AllowChange = ValidatePeriods(); }

void TRecorderConfig::PageControl1Change(TObject*) {
  BtnApplyAllItem->SetEnabled(PageControl1->ActivePage() != TabSheet4);
}

void TRecorderConfig::IntervalExit(TObject*) {
  // Kept even when the text is accepted. That does no harm, because StoreAllPages compares with it
  // only after it has refused the text itself.
  refusedSegment_ = Interval->Text();
  if (korvex::SegmentAccepted(refusedSegment_)) return;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M33");
  Interval->SetFocus();
}

void TRecorderConfig::ApplyClick(TObject*) {
  // The pages go into the records first, since ValidateStoredPeriods reads the records and not the
  // controls. The first refusal ends the chain before anything is sent.
  if (!StoreAllPages() || !ValidatePeriods() || !ValidateStoredPeriods()) return;
  // The record configuration is written only when the system record was: a
  // refused first write leaves both to be sent again by the next Apply.
  const bool ok = MainWindowForm() && SetSysConfig() && SetRecordConfig();
  if (!ok) {
    ShowAdminFailure("IDM_M31", kSessionLostTextId);
    // A lost session closes the dialog. After another failure it stays open with Apply still
    // enabled, so the same records can be sent again.
    if (MainWindowForm() && !AdminConnected) SetModalResult(mrCancel);
    return;
  }
  ui::ShowBoxById(ui::BoxKind::Information, "IDM_M30");
  AppendLocalLog(AdminHostName + "  " + ui::LoadText("IDS_WRITELOG1"), llRuntime);
  Apply->SetEnabled(false);
  modified_ = false;
}

// Writes the shown page to each entry of its list by moving the page's index and calling its store
// each time. With 4 channels on the Timer page, timers[0] to timers[3] get the same values.
// Nothing is sent before Apply. A motion area is not copied, as StoreMotionPage does not write it.
void TRecorderConfig::BtnApplyAllItemClick(TObject*) {
  if (!ValidatePeriods()) return;
  TTabSheet* page = PageControl1->ActivePage();
  int* index = nullptr;
  TComboBox* list = nullptr;
  bool (TRecorderConfig::*store)() = nullptr;
  if (page == TabSheet1) {
    index = &timerIndex_, list = CbxChannelIndex, store = &TRecorderConfig::StoreTimerPage;
  } else if (page == TabSheet2) {
    index = &inputIndex_, list = CbxInputPort, store = &TRecorderConfig::StoreAlarmPage;
  } else if (page == TabSheet3) {
    index = &motionIndex_, list = CbxVideoChannel, store = &TRecorderConfig::StoreMotionPage;
  } else {
    return;
  }
  // The stores write to the block that *index names, so it is put back on both ways out of the
  // loop; otherwise the next store would hit the wrong block.
  const int was = *index;
  for (int n = 0; n < list->Items->Count(); ++n) {
    *index = n;
    if (!(this->*store)()) {
      *index = was;
      return;
    }
  }
  *index = was;
  Apply->SetEnabled(true);
}

void TRecorderConfig::motionSetClick(TObject* Sender) {
  if (!MotionAreaSet) return;
  const int c = std::max(0, CbxVideoChannel->ItemIndex());
  MotionAreaSet->SetMask(g_sysconfig.motion[c].area);
  if (MotionAreaSet->ShowModal() != mrOk || !MotionAreaSet->Changed) return;
  // Goes straight into the record, because StoreMotionPage leaves the area alone.
  g_sysconfig.motion[c].area = MotionAreaSet->GetMask();
  OnEditChange(Sender);
}

void TRecorderConfig::BtnRecordChanSetClick(TObject*) {
  const int i = std::max(0, CbxInputPort->ItemIndex());
  if (!FmSetRecordChannel) FmSetRecordChannel = new TFmSetRecordChannel(this, g_recconfig.record_masks[i]);
  if (FmSetRecordChannel->ShowModal() == mrOk) {
    g_recconfig.record_masks[i] = FmSetRecordChannel->RecordMask;
    // StoreAlarmPage writes recordMask_ back into the record, so an old value here would undo the
    // new mask.
    recordMask_ = FmSetRecordChannel->RecordMask;
    Apply->SetEnabled(true);
  }
  // Deleted after each use, so the next click builds it from the mask of the input chosen then.
  delete FmSetRecordChannel;
  FmSetRecordChannel = nullptr;
}
