/*
 * Builds an about box that closes with its one OK button, paints a gradient behind the name and
 * rights line, and loads its texts again each time it is shown.
 */
#include "viewer/Help.h"

#include "viewer/Viewerids.h"

THelpForm* HelpForm = nullptr;

THelpForm::THelpForm(TComponent* owner) : TForm(owner, "THelpForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientSize(319, 114);
  SetCaption("\xB0\xE6\xB1\xBE\xD0\xC5\xCF\xA2");  // version information
  LMDLabelFill1 = ui::Make<TLabel>(this, {this, 20, 18, 0, 0, "Brenviker 1.0", nullptr, viewerids::kAboutName, "",
                                          nullptr, clWhite});
  LMDLabelFill2 = ui::Make<TLabel>(this, {this, 20, 46, 0, 0, "Copyright (C) Quorvandel", nullptr,
                                          viewerids::kAboutRights, "", nullptr, clWhite});
  // Lets the gradient show behind the white text.
  for (TLabel* l : {LMDLabelFill1, LMDLabelFill2}) l->SetTransparent(true);
  OK = ui::Make<TButton>(this, {this, 232, 80, 75, 24, "OK", nullptr, IDOK});
  OK->ModalResult = mrOk;
  OK->SetDefault(true);
  // The single button answers both Enter and Esc.
  DefaultButton = OK;
  CancelButton = OK;
  Texts.Caption(this, "IDD_ABOUTBOX_TITLE");
  Texts.Caption(LMDLabelFill1, "IDD_ABOUTBOX_STATIC_1");
  Texts.Caption(LMDLabelFill2, "IDD_ABOUTBOX_STATIC_2");
  Texts.Caption(OK, "IDOK");
  OnShow = [this](TObject* s) { FormShow(s); };
  OnPaint = [this](TObject* s) { FormPaint(s); };
}

void THelpForm::FormShow(TObject*) { Texts.Load(); }

void THelpForm::FormPaint(TObject*) {
  // Navy at the top to teal at the bottom, one band per pixel row.
  TCanvas* c = Canvas();
  const TRect r = ClientRect();
  const int h = r.Height() > 0 ? r.Height() : 1;
  for (int y = 0; y < h; ++y) {
    // Green grows with y while blue stays at 0x80: of 114 rows, row 57 gets 128 * 57 / 114 = 64
    // and the last, row 113, gets 126.
    const int g = 0x80 * y / h, b = 0x80;
    c->Brush()->SetColor(RGBColor(0, g, b));
    c->FillRect(TRect(r.Left, y, r.Right, y + 1));
  }
}
