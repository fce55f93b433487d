/*
 * Builds a read-only report list whose columns get their design caption and width at once, and
 * registers each column's text id with the form for the loaded caption.
 */
#include "client/Reportlist.h"

TListView* MakeReportList(TForm* form, const ui::Place& p, std::initializer_list<TReportColumn> columns,
                          bool gridLines) {
  TListView* list = ui::Make<TListView>(form, p, [gridLines](TListView* c) {
    c->ViewStyle = vsReport;
    c->GridLines = gridLines;
    c->RowSelect = true;
    c->ReadOnly = true;
  });
  for (const TReportColumn& c : columns) {
    TListColumn* col = list->Columns->Add();
    col->SetCaption(c.design);
    col->SetWidth(c.width);
    form->Texts.Caption(col, c.textId);
  }
  return list;
}
