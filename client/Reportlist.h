// A read-only report list, as the dialogs that show rows of text build it.
#pragma once
#include <initializer_list>

#include "ui/ui.h"

struct TReportColumn {
  const char* design;  // the header before the texts are loaded
  const char* textId;
  int width;
};

// A list view owned by form at place p, rows selected whole, with these columns.
TListView* MakeReportList(TForm* form, const ui::Place& p, std::initializer_list<TReportColumn> columns,
                          bool gridLines);
