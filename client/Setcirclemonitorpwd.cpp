/*
 * Collects one password per recorder in a two-column grid and hands them to the caller's vector.
 * Each edit goes through a handler that keeps the clear text in a private list and leaves only
 * asterisks in the cell; Start checks the rows in order and copies them out. Grid row r belongs to
 * entry r - 1 of both vectors, because row 0 is the heading. The caller's vector is held by
 * pointer and must outlive the form's use of it.
 */
#include "client/Setcirclemonitorpwd.h"

#include "client/Tourids.h"
#include "recorder/hostbook/tourplan.h"
#include "ui/dialogs.h"

TFmSetCircleMonitorPwd* FmSetCircleMonitorPwd = nullptr;

TFmSetCircleMonitorPwd::TFmSetCircleMonitorPwd(TComponent* AOwner, const std::vector<std::string>& hosts,
                                               std::vector<std::string>* passwords)
    : TForm(AOwner, "TFmSetCircleMonitorPwd"), out_(passwords) {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Camera tour");
  Texts.Caption(this, "ID_SETCIRCLE_C");
  SetClientSize(300, 200);
  OnActivate = [this](TObject* s) { FormActivate(s); };

  MonitorInfo =
      ui::Make<TStringGrid>(this, {this, 8, 8, 284, 146, "", nullptr, tourids::kPasswordGrid}, [](TStringGrid* g) {
        g->SetColCount(2);
        g->SetRowCount(7);
        g->SetFixedCols(0);
        g->SetFixedRows(1);
        g->SetDefaultRowHeight(18);
        g->SetColWidth(0, 150);
        g->SetColWidth(1, 124);
      });
  MonitorInfo->SetCell(0, 0, ui::LoadTextOr("ID_ADMINCONNECT_LC1", "Recorder"));
  MonitorInfo->SetCell(1, 0, ui::LoadTextOr("ID_ADMINCONNECT_LC2", "Password"));
  hostCount_ = static_cast<int>(hosts.size());
  passwords_.assign(hosts.size(), std::string());
  // The grid only grows: 8 hosts need 9 rows with the heading, while 2 hosts leave the spare rows
  // of the 7 blank.
  if (hostCount_ + 1 > MonitorInfo->RowCount()) MonitorInfo->SetRowCount(hostCount_ + 1);
  for (int i = 0; i < hostCount_; ++i) MonitorInfo->SetCell(0, i + 1, hosts[static_cast<size_t>(i)]);
  MonitorInfo->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { MonitorInfoSelectCell(s, c, r, can); };
  MonitorInfo->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    MonitorInfoSetEditText(s, c, r, v);
  };

  Button1 = ui::Make<TButton>(this, {this, 130, 166, 75, 25, "Start", "IDSTART", tourids::kPasswordStart});
  Button2 = ui::Make<TButton>(this, {this, 216, 166, 75, 25, "Cancel", "IDCANCEL", tourids::kPasswordCancel});
  Button2->ModalResult = mrCancel;
  CancelButton = Button2;
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button1->SetEnabled(hostCount_ > 0);
}

void TFmSetCircleMonitorPwd::FormActivate(TObject*) {
  Texts.Load();
  // The present heading is the fallback, so a text that cannot be loaded changes nothing.
  MonitorInfo->SetCell(0, 0, ui::LoadTextOr("ID_ADMINCONNECT_LC1", MonitorInfo->Cell(0, 0)));
  MonitorInfo->SetCell(1, 0, ui::LoadTextOr("ID_ADMINCONNECT_LC2", MonitorInfo->Cell(1, 0)));
}

void TFmSetCircleMonitorPwd::MonitorInfoSelectCell(TObject*, int ACol, int ARow, bool&) {
  // Editing is switched at each selection, so the host names and the spare rows below them stay
  // read-only.
  MonitorInfo->SetEditing(ACol == 1 && ARow >= 1 && ARow <= hostCount_);
}

void TFmSetCircleMonitorPwd::MonitorInfoSetEditText(TObject*, int ACol, int ARow, const std::string& Value) {
  // Also keeps the index ARow - 1 inside passwords_.
  if (ACol != 1 || ARow < 1 || ARow > hostCount_) return;
  std::string& stored = passwords_[static_cast<size_t>(ARow - 1)];
  // Value is the cell's whole text, earlier asterisks included, so the stored password is passed
  // along with it to work out the new one.
  stored = TourMaskedEntry(Value, stored);
  MonitorInfo->SetCell(ACol, ARow, std::string(Value.size(), '*'));
  // Sends the caret behind the rewritten asterisks.
  MonitorInfo->PostEditorKey(VK_END);
}

void TFmSetCircleMonitorPwd::Button1Click(TObject*) {
  for (int r = 1; r <= hostCount_; ++r) {
    const std::string& p = passwords_[static_cast<size_t>(r - 1)];
    // The cell is what the operator sees; an empty cell is an empty password.
    const std::string shown = MonitorInfo->Cell(1, r);
    const std::string check = TourPasswordCheck(shown.empty() ? std::string() : p);
    // A non-empty check is the text id of the complaint; returning here keeps the dialog open for
    // a correction.
    if (!check.empty()) {
      ui::ShowBoxById(ui::BoxKind::Error, check);
      return;
    }
    // The caller's vector is never resized: entries beyond its size are skipped, and a null
    // pointer receives nothing.
    if (out_ && static_cast<size_t>(r - 1) < out_->size()) (*out_)[static_cast<size_t>(r - 1)] = p;
  }
  SetModalResult(mrOk);
}
