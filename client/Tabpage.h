// A page of a form's page control, with its designed caption and text id.
#pragma once
#include "ui/ui.h"

inline TTabSheet* AddTabPage(TForm* form, TPageControl* pages, const char* design, const char* id) {
  TTabSheet* sheet = new TTabSheet(form);
  sheet->SetPageControl(pages);
  sheet->SetCaption(design);
  form->Texts.Caption(sheet, id);
  return sheet;
}
