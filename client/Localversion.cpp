/*
 * Builds a small fixed dialog that shows the program's version; the constructor does all the work,
 * and the texts with an id are loaded again at each activation.
 */
#include "client/Localversion.h"

#include "client/Settingsids.h"

TLocalVersionFM::TLocalVersionFM(TComponent* AOwner) : TForm(AOwner, "TLocalVersionFM") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Version");
  SetClientSize(240, 120);
  Texts.Caption(this, "ID_LOCALINFO_C");
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 10, 8, 220, 64, "Korvex", "ID_LOCALINFO_GC"});
  // The version is the program's own and never translated.
  VersionInfo = ui::Make<TLabel>(this, {GroupBox1, 10, 28, 200, 17, "Korvex  V3.10", nullptr, settingsids::kVersionInfo},
                                 [](TLabel* l) {
                                   // A fixed width of 200 gives the centring something to centre
                                   // in; an auto-sized label would shrink to its text.
                                   l->AutoSize = false;
                                   l->SetAlignment(taCenter);
                                 });
  Return = ui::Make<TButton>(this, {this, 82, 84, 75, 25, "Return", "IDCANCEL2", settingsids::kReturn});
  Return->ModalResult = mrCancel;
  Return->SetDefault(true);
  CancelButton = Return;
  OnActivate = [this](TObject*) { Texts.Load(); };
}
