/*
 * Edits a rectangle in four number boxes and checks that it lies inside the picture. EditAreaMask
 * fills the boxes from the caller's area, runs the dialog and, after OK, writes the snapped
 * numbers back. OKClick closes the dialog only when each box holds a number within its limit and
 * the snapped rectangle fits. One form instance, Area_mask, serves every call, so Filling has to
 * tell the program's own writes to the boxes from the operator's edits.
 */
#include "client/F_area_mask.h"

#include "client/Sysconfigids.h"
#include "recorder/config/config_text.h"
#include "ui/dialogs.h"

TArea_mask* Area_mask = nullptr;

namespace {

TStaticText* AddText(TArea_mask* form, int x, int y, const char* text, const char* textId, int width = 80) {
  return ui::Make<TStaticText>(form, {form, x, y + 3, width, 16, text, textId});
}

TEdit* AddBox(TArea_mask* form, int x, int y, int id) {
  TEdit* e = ui::Make<TEdit>(form, {form, x, y, 50, 21});
  e->SetMaxLength(3);
  // Set before OnChange is attached, so this first zero does not count as an edit.
  e->SetText("0");
  e->SetCtlId(id);
  e->OnChange = [form](TObject* s) { form->OnEditChange(s); };
  return e;
}

}  // namespace

TArea_mask::TArea_mask(TComponent* AOwner) : TForm(AOwner, "TArea_mask") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Privacy mask");
  Texts.Caption(this, "ID_AREAMASK_C");
  SetClientSize(280, 150);
  Title = AddText(this, 8, 4, "", nullptr);
  Title->SetVisible(false);
  StaticText5 = AddText(this, 8, 4, "", "ID_AREAMASK_LC4");
  StaticText5->SetVisible(false);
  StaticText4 = AddText(this, 100, 10, "X", nullptr, 40);
  StaticText6 = AddText(this, 170, 10, "Y", nullptr, 40);
  StaticText2 = AddText(this, 8, 34, "Start", "ID_AREAMASK_LC1");
  StartX = AddBox(this, 100, 34, sysconfigids::kMaskStartX);
  StartY = AddBox(this, 170, 34, sysconfigids::kMaskStartY);
  StaticText3 = AddText(this, 8, 64, "Width", "ID_AREAMASK_LC3");
  EdtWidth = AddBox(this, 100, 64, sysconfigids::kMaskWidth);
  StaticText1 = AddText(this, 8, 94, "Height", "ID_AREAMASK_LC2");
  EdtHeight = AddBox(this, 100, 94, sysconfigids::kMaskHeight);
  MaskActive = new TComboBox(this);
  MaskActive->SetStyle(csDropDownList);
  MaskActive->SetParent(this);
  MaskActive->SetVisible(false);
  MaskActive->OnChange = [this](TObject* s) { OnEditChange(s); };
  Texts.Items(MaskActive, {"ID_AREAMASK_LC5", "ID_AREAMASK_LC6"});
  // Channels count from 0 in the code and from 1 on screen: channel_ 0 gives a title ending in 1.
  Texts.AfterLoad = [this] { Title->SetCaption(ui::LoadText("ID_AREAMASK_TITLE_LC") + std::to_string(channel_ + 1)); };

  OK = ui::Make<TButton>(this, {this, 100, 120, 75, 25, "OK", "IDOK", sysconfigids::kMaskOK});
  OK->SetDefault(true);
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  DefaultButton = OK;
  Cancel = ui::Make<TButton>(this, {this, 190, 120, 75, 25, "Cancel", "IDCANCEL", sysconfigids::kMaskCancel});
  Cancel->ModalResult = mrCancel;
  Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
  CancelButton = Cancel;
}

void TArea_mask::OnEditChange(TObject*) {
  if (!Filling) Changed = true;
}

void TArea_mask::SetTexts(int channel) {
  // Stored before the load, because the AfterLoad handler builds the title from it.
  channel_ = channel;
  Texts.Load();
}

namespace {

// A box holding anything but digits (or nothing) cannot become a number: the
// dialog stays open on it.
bool CheckBox(TEdit* box, int limit, const char* tooLarge) {
  const std::string text = box->Text();
  const char* message = nullptr;
  // Without this test, text that is no number would fall back to 0 in TextToIntDef and pass the
  // limit check.
  if (!korvex::AllDigits(text))
    message = "IDM_M45";
  else if (korvex::TextToIntDef(text, 0) > limit)
    message = tooLarge;
  if (!message) return true;
  ui::ShowBoxById(ui::BoxKind::Error, message);
  box->SetFocus();
  return false;
}

int BoxValue(TEdit* box) { return korvex::TextToIntDef(box->Text(), 0); }

}  // namespace

// These four checks look at one box alone and allow a value equal to the limit; whether start and
// size fit together is tested in OKClick.
bool TArea_mask::HeightExit() { return CheckBox(EdtHeight, korvex::kCoverPictureHeight, "IDM_M46"); }
bool TArea_mask::WidthExit() { return CheckBox(EdtWidth, korvex::kCoverPictureWidth, "IDM_M47"); }
bool TArea_mask::StartXExit() { return CheckBox(StartX, korvex::kCoverPictureWidth, "IDM_M47"); }
bool TArea_mask::StartYExit() { return CheckBox(StartY, korvex::kCoverPictureHeight, "IDM_M46"); }

void TArea_mask::OKClick(TObject*) {
  // The chain stops at the first box that fails, so the operator gets one message and the focus
  // stays on that box.
  if (!HeightExit() || !WidthExit() || !StartXExit() || !StartYExit()) return;
  const int x = korvex::Snap16(BoxValue(StartX));
  const int y = korvex::Snap4(BoxValue(StartY));
  const int w = korvex::Snap16(BoxValue(EdtWidth));
  const int h = korvex::Snap4(BoxValue(EdtHeight));
  // The sum uses the snapped values, since those are what EditAreaMask stores; a sum equal to the
  // picture width still fits.
  if (x + w > korvex::kCoverPictureWidth) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M47");
    EdtWidth->SetFocus();
    return;
  }
  if (y + h > korvex::kCoverPictureHeight) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M46");
    EdtHeight->SetFocus();
    return;
  }
  SetModalResult(mrOk);
}

void TArea_mask::CancelClick(TObject*) { SetModalResult(mrCancel); }

bool EditAreaMask(int channel, korvex::COVERAREA* area) {
  TArea_mask* form = Area_mask;
  if (!form || !area) return false;
  form->SetTexts(channel);
  // Filling must be set before the first SetText, or loading the boxes would set Changed through
  // OnEditChange.
  form->Filling = true;
  form->StartX->SetText(std::to_string(area->x));
  form->StartY->SetText(std::to_string(area->y));
  form->EdtHeight->SetText(std::to_string(area->height));
  form->EdtWidth->SetText(std::to_string(area->width));
  form->Filling = false;
  if (form->ShowModal() != mrOk) return false;
  // OKClick does not write its snapped values into the boxes, which still hold the typed text, so
  // the same snapping is applied again here. It must match the one in OKClick, or an unchecked
  // rectangle would be stored.
  area->x = static_cast<uint16_t>(korvex::Snap16(BoxValue(form->StartX)));
  area->y = static_cast<uint16_t>(korvex::Snap4(BoxValue(form->StartY)));
  area->height = static_cast<uint16_t>(korvex::Snap4(BoxValue(form->EdtHeight)));
  area->width = static_cast<uint16_t>(korvex::Snap16(BoxValue(form->EdtWidth)));
  return form->Changed;
}
