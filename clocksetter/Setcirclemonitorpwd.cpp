/*
 * Shows one row per host and edits its password through a single TEdit laid over the selected
 * row's second column. FillPasswordGrid copies the passwords from the host table to passwords_;
 * selecting a row calls EditRow, and each typed change goes through MonitorInfoSetEditText, which
 * updates passwords_ and puts stars back in cell and editor. The host table itself changes only
 * when Button1Click accepts, so Cancel leaves it as it was.
 */
#include "clocksetter/Setcirclemonitorpwd.h"

#include <commctrl.h>

#include "clocksetter/clockcore.h"
#include "ui/dialogs.h"
#include "ui/make.h"

TFmSetCircleMonitorPwd* FmSetCircleMonitorPwd = nullptr;

TFmSetCircleMonitorPwd::TFmSetCircleMonitorPwd(TComponent* owner, std::vector<ClockHost>* hosts)
    : TForm(owner, "TFmSetCircleMonitorPwd"), hosts_(hosts), passwords_(kMaxHosts) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(290, 300);
  SetCaption("Passwords");
  MonitorInfo = ui::Make<TListView>(this, {this, 10, 10, 270, 240}, [](TListView* v) { v->GridLines = true; });
  TListColumn* host = MonitorInfo->Columns->Add();
  host->SetCaption("Host");
  host->SetWidth(132);
  TListColumn* password = MonitorInfo->Columns->Add();
  password->SetCaption("Password");
  password->SetWidth(124);
  editor_ = ui::Make<TEdit>(this, {MonitorInfo}, [](TEdit* e) { e->SetVisible(false); });
  Button1 = ui::Make<TButton>(this, {this, 50, 262, 85, 26, "Start", "IDS_POPMENU_START"});
  Button2 = ui::Make<TButton>(this, {this, 155, 262, 85, 26, "Cancel", "IDS_TIMESETFORM_CANCEL"});
  Button2->ModalResult = mrCancel;
  CancelButton = Button2;
  Texts.Caption(this, "ID_SETTIMEHOST_C");
  Texts.Caption(host, "ID_ADMINCONNECT_LC1");
  Texts.Caption(password, "ID_ADMINCONNECT_LC2");
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  MonitorInfo->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
    if (selected && item) EditRow(item->Index());
  };
  editor_->OnChange = [this](TObject*) {
    if (!setting_) MonitorInfoSetEditText(editor_->Text());
  };
  FillPasswordGrid();
}

void TFmSetCircleMonitorPwd::FillPasswordGrid() {
  // With no table count_ stays 0, so the row checks and loops of the other methods never reach
  // hosts_.
  if (!hosts_) return;
  // At most kMaxHosts rows, the size passwords_ was given: of 120 hosts the first 100 are listed
  // and the rest keep the password they came with.
  count_ = static_cast<int>(hosts_->size() < size_t(kMaxHosts) ? hosts_->size() : size_t(kMaxHosts));
  MonitorInfo->Items->Clear();
  for (int i = 0; i < count_; ++i) {
    const ClockHost& h = (*hosts_)[size_t(i)];
    passwords_[size_t(i)] = h.password;
    TListItem* item = MonitorInfo->Items->Add();
    item->SetCaption(h.name);
    item->SubItems->Add(horiq::Stars(h.password));
  }
}

// The password cell's editor lies over the row's second column.
void TFmSetCircleMonitorPwd::EditRow(int row) {
  if (row < 0 || row >= count_) return;
  editRow_ = row;
  RECT r{};
  // The message takes its question in the rectangle: top is the subitem's index, 1 for the
  // password column, and left the part wanted. The cell's bounds then overwrite both.
  r.top = 1;
  r.left = LVIR_BOUNDS;
  SendMessageA(MonitorInfo->Handle(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  // While setting_ is true OnChange does nothing, so text put in by the program is not taken as
  // typing.
  setting_ = true;
  editor_->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  editor_->SetText(MonitorInfo->Items->Item(row)->SubItems->Get(0));
  setting_ = false;
  editor_->SetVisible(true);
  editor_->SetFocus();
  editor_->SetSelStart(static_cast<int>(editor_->Text().size()));
}

void TFmSetCircleMonitorPwd::MonitorInfoSetEditText(const std::string& text) {
  if (editRow_ < 0 || editRow_ >= count_) return;
  std::string& password = passwords_[size_t(editRow_)];
  // Must come before the stars go back, as a typed character exists only in text. With "abc"
  // stored, "**x" becomes "abx".
  password = horiq::RebuildPassword(text, password);
  const std::string stars = horiq::Stars(text);
  MonitorInfo->Items->Item(editRow_)->SubItems->Put(0, stars);
  // The editor shows stars too, with the caret at its end for the next key.
  setting_ = true;
  editor_->SetText(stars);
  editor_->SetSelStart(static_cast<int>(stars.size()));
  setting_ = false;
}

void TFmSetCircleMonitorPwd::Button1Click(TObject*) {
  // The rows are checked before the first password is copied, so an empty cell in the last row
  // leaves the host table unchanged and the dialog open.
  for (int i = 0; i < count_; ++i) {
    const std::string cell = MonitorInfo->Items->Item(i)->SubItems->Get(0);
    if (cell.empty() || cell.size() > 6) {
        ui::ShowBoxById(ui::BoxKind::Error, cell.empty() ? "IDM_M125" : "IDM_M126");
        return;
    }
  }
  for (int i = 0; i < count_; ++i) (*hosts_)[size_t(i)].password = passwords_[size_t(i)];
  SetModalResult(mrOk);
}

void TFmSetCircleMonitorPwd::FormActivate(TObject*) { Texts.Load(); }
