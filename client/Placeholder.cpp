/*
 * Lays out a fixed-size dialog centred on the screen, its one button closing with mrCancel and
 * doubling as the CancelButton.
 */
#include "client/Placeholder.h"

TPlaceholderForm::TPlaceholderForm(TComponent* AOwner, const std::string& className, const std::string& caption)
    : TForm(AOwner, className) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(caption);
  SetClientSize(320, 120);
  BtnClose = ui::Make<TButton>(this, {this, 122, 80, 75, 25, "Close"});
  BtnClose->ModalResult = mrCancel;
  CancelButton = BtnClose;
}
