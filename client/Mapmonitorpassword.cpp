/*
 * Asks for a password in a masked edit of at most six characters and hands it back in
 * EnteredPassword. The caller shows the form modally and reads that member only after mrOk,
 * because closing the form any other way does not set it.
 */
#include "client/Mapmonitorpassword.h"

#include "client/Mapids.h"

TMapMonitorForm* MapMonitorForm = nullptr;

TMapMonitorForm::TMapMonitorForm(TComponent* AOwner) : TForm(AOwner, "TMapMonitorForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poDesigned);
  SetBounds(330, 308, Width(), Height());
  SetCaption("Channel connection");
  Texts.Caption(this, "ID_MONITORCONNECT_C");
  SetClientSize(211, 71);
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // The label keeps its fixed width, since right alignment needs room to the left of the text.
  Label1 = ui::Make<TLabel>(this, {this, 7, 15, 58, 13, "Password", "ID_ADMINCONNECT_LC2"}, [](TLabel* l) {
    l->AutoSize = false;
  });
  Label1->SetAlignment(taRightJustify);
  EdtPwd = ui::Make<TEdit>(this, {this, 70, 12, 120, 21, "", nullptr, mapids::kPromptPassword});
  EdtPwd->SetMaxLength(6);
  EdtPwd->SetPasswordChar('*');
  OK = ui::Make<TButton>(this, {this, 120, 42, 75, 25, "Connect", "IDOK1", mapids::kPromptOk});
  OK->SetDefault(true);
  DefaultButton = OK;
  OK->OnClick = [this](TObject* s) { OKClick(s); };
}

void TMapMonitorForm::FormActivate(TObject*) { Texts.Load(); }

void TMapMonitorForm::OKClick(TObject*) {
  EnteredPassword = EdtPwd->Text();
  // The text is taken first; the edit is then emptied so that the password does not stay in it.
  EdtPwd->SetText("");
  SetModalResult(mrOk);
}
