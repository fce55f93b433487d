/*
 * Builds one recorder's panel: a title and five report lists laid over each other at the same
 * bounds, with the columns taken from the tables below. The controls exist without a parent window
 * until Attach sets one. View turns a menu position into a list, and that order differs from the
 * one the constructor builds in. ApplyColumnTexts sets the captions again from the same tables.
 */
#include "alarmcentre/Logpanel.h"

#include "ui/textsource.h"

// Each table's widths add up to 405, inside the 412 of a view: here 120 + 285.
const ViewColumn kExternalColumns[2] = {{"ID_LOGPANEL_TIME", 120}, {"ID_LOGPANEL_EXTERNALARM", 285}};
const ViewColumn kUserColumns[5] = {{"ID_LOGPANEL_ID", 30},
                                    {"ID_LOGPANEL_IP", 90},
                                    {"ID_LOGPANEL_TYPE", 90},
                                    {"ID_LOGPANEL_RIGHT", 60},
                                    {"ID_LOGPANEL_LOGINTIME", 135}};
const ViewColumn kRunLogColumns[2] = {{"ID_LOGPANEL_TIME", 120}, {"ID_LOGPANEL_LOGINFO", 285}};
const ViewColumn kChannelColumns[4] = {{"ID_LOGPANEL_CHANNEL", 80},
                                       {"ID_LOGPANEL_CHANNELSTATE", 125},
                                       {"ID_LOGPANEL_CHANNELEVENT", 120},
                                       {"ID_LOGPANEL_VIDEOSIGNAL", 80}};
const ViewColumn kDiskColumns[3] = {{"ID_LOGPANEL_TIME", 140}, {"ID_LOGPANEL_DISKVECTOR", 200}, {"ID_LOGPANEL_USED", 65}};

void AddViewColumns(TListView* view, const ViewColumn* columns, int count) {
  for (int i = 0; i < count; ++i) {
    TListColumn* c = view->Columns->Add();
    c->SetCaptionId(columns[i].id);
    c->SetWidth(columns[i].width);
  }
}

namespace {
void SetColumnTexts(TListView* view, const ViewColumn* columns, int count) {
  // Bounded by the columns present as well as by the table. Widths are left alone, so columns the
  // operator has resized stay so.
  for (int i = 0; i < count && i < view->Columns->Count(); ++i)
    view->Columns->Items(i)->SetCaptionId(columns[i].id);
}
}  // namespace

RecorderLogPanel::RecorderLogPanel(TForm* owner) : Owner(owner) {
  ui::OpenTextSection();
  // The panel gets its window when it is first shown (Attach): hundreds of
  // recorders would otherwise cost thousands of windows nobody looks at.
  Panel = new TPanel(nullptr);
  Panel->SetBounds(156, 72, 413, 347);
  Panel->SetCaption("");
  Panel->SetVisible(false);
  Title = new TLabel(nullptr);
  Title->AutoSize = false;
  Title->SetParent(Panel);
  Title->SetBounds(5, 4, 404, 13);
  Title->SetColor(clBtnFace);
  Title->SetCaption(ui::LoadText("ID_LOGPANEL_EXTERNALARM"));
  TListView** views[] = {&ExternalAlarms, &Users, &RunLog, &Channels, &Disks};
  const ViewColumn* columns[] = {kExternalColumns, kUserColumns, kRunLogColumns, kChannelColumns, kDiskColumns};
  // The three arrays run in step, and each count must match the size of its table.
  const int counts[] = {2, 5, 2, 4, 3};
  for (int i = 0; i < 5; ++i) {
    TListView* v = new TListView(nullptr);
    v->GridLines = true;
    v->RowSelect = true;
    v->ReadOnly = true;
    v->ViewStyle = vsReport;
    v->SetParent(Panel);
    v->SetBounds(1, 20, 412, 324);
    AddViewColumns(v, columns[i], counts[i]);
    // The external alarms show first, matching the title set above.
    v->SetVisible(i == 0);
    *views[i] = v;
  }
}

RecorderLogPanel::~RecorderLogPanel() {
  // Nothing else owns these controls; the views and the title go before the panel that is their
  // parent.
  for (TListView* v : {ExternalAlarms, Users, RunLog, Channels, Disks}) delete v;
  delete Title;
  delete Panel;
}

void RecorderLogPanel::Attach() {
  if (!Panel->Parent()) Panel->SetParent(Owner);
}

// Item 1 is the run log although Users is built second, and a number outside 0 to 3 gives the
// disks.
TListView* RecorderLogPanel::View(int item) const {
  switch (item) {
  case 0: return ExternalAlarms;
  case 1: return RunLog;
  case 2: return Channels;
  case 3: return Users;
  default: return Disks;
  }
}

void RecorderLogPanel::ApplyColumnTexts() {
  SetColumnTexts(ExternalAlarms, kExternalColumns, 2);
  SetColumnTexts(Users, kUserColumns, 5);
  // Replaces the caption that the line above has just set from the table, so it must come after
  // it.
  if (Users->Columns->Count() > 1) Users->Columns->Items(1)->SetCaptionId("ID_ALARMINFO_IP");
  SetColumnTexts(RunLog, kRunLogColumns, 2);
  SetColumnTexts(Channels, kChannelColumns, 4);
  SetColumnTexts(Disks, kDiskColumns, 3);
}
