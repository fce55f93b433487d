/*
 * Runs the dialog that chooses the channels of the camera tour, its times and its picture count.
 * The constructor fills two trees from the CirclePlay attributes of the main host book, and the
 * fields from a parameter document of its own. The move buttons change only the trees. OK checks
 * the two times, then writes the trees back to the book and the fields to the parameter file.
 * Trees and book are matched by host name and channel name, as the nodes carry nothing but text.
 */
#include "client/Circlemonitorset.h"

#include <cstdio>
#include <memory>

#include "base/outfile.h"
#include "client/Booksave.h"
#include "client/Shell.h"
#include "client/Tourids.h"
#include "recorder/hostbook/tourplan.h"
#include "ui/dialogs.h"

TFmCircleMonitorSet::TFmCircleMonitorSet(TComponent* AOwner) : TForm(AOwner, "TFmCircleMonitorSet") {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Camera tour settings");
  Texts.Caption(this, "ID_SETCIRCLE2_C");
  SetClientSize(470, 330);
  OnActivate = [this](TObject* s) { FormActivate(s); };

  Label1 = ui::Make<TLabel>(this, {this, 8, 8, 180, 16, "Channels not in the tour", "ID_SETCIRCLE2_L1"});
  Label2 = ui::Make<TLabel>(this, {this, 282, 8, 180, 16, "Channels in the tour", "ID_SETCIRCLE2_L2"});
  TvDisabledDVR = ui::Make<TTreeView>(this, {this, 8, 26, 180, 200, "", nullptr, tourids::kDisabledTree});
  TvEnabledDVR = ui::Make<TTreeView>(this, {this, 282, 26, 180, 200, "", nullptr, tourids::kEnabledTree});
  SpeedButton1 = ui::Make<TButton>(this, {this, 210, 50, 50, 25, ">", nullptr, tourids::kMoveRight});
  SpeedButton2 = ui::Make<TButton>(this, {this, 210, 85, 50, 25, ">>", nullptr, tourids::kMoveAllRight});
  SpeedButton3 = ui::Make<TButton>(this, {this, 210, 120, 50, 25, "<", nullptr, tourids::kMoveLeft});
  SpeedButton4 = ui::Make<TButton>(this, {this, 210, 155, 50, 25, "<<", nullptr, tourids::kMoveAllLeft});
  SpeedButton1->OnClick = [this](TObject*) { MoveSelected(TvDisabledDVR, TvEnabledDVR); };
  SpeedButton2->OnClick = [this](TObject*) { MoveAll(TvDisabledDVR, TvEnabledDVR); };
  SpeedButton3->OnClick = [this](TObject*) { MoveSelected(TvEnabledDVR, TvDisabledDVR); };
  SpeedButton4->OnClick = [this](TObject*) { MoveAll(TvEnabledDVR, TvDisabledDVR); };

  Label6 = ui::Make<TLabel>(this, {this, 8, 240, 90, 16, "Total time", "ID_SETCIRCLE2_L3"});
  Edttotal = ui::Make<TEdit>(this, {this, 100, 237, 50, 21, "30", nullptr, tourids::kTotal});
  Label7 = ui::Make<TLabel>(this, {this, 156, 240, 60, 16, "minutes", "IDS_MINUTE"});
  Label3 = ui::Make<TLabel>(this, {this, 240, 240, 90, 16, "Stay time", "ID_SETCIRCLE2_L4"});
  EdtStayTime = ui::Make<TEdit>(this, {this, 332, 237, 50, 21, "60", nullptr, tourids::kStay});
  Label5 = ui::Make<TLabel>(this, {this, 388, 240, 60, 16, "seconds", "IDS_SECOND"});
  Label4 = ui::Make<TLabel>(this, {this, 8, 270, 90, 16, "Pictures", "ID_SETCIRCLE2_L5"});
  CbxNum = ui::Make<TComboBox>(this, {this, 100, 267, 60, 21, "", nullptr, tourids::kPictures},
                               [](TComboBox* c) { c->SetStyle(csDropDownList); });
  // LoadTourParams selects an entry by the index TourPictureChoice returns, so the order here must
  // agree with that function; SaveTourParams stores the entry's text.
  for (const char* n : {"8", "4", "1"}) CbxNum->Items->Add(n);
  CbxNum->SetItemIndex(0);
  for (TEdit* e : {Edttotal, EdtStayTime}) {
    // Three characters make 999 the largest number that can be typed.
    e->SetMaxLength(3);
    e->OnKeyPress = [this](TObject* s, char& k) { EdtStayTimeKeyPress(s, k); };
  }
  EdtStayTime->OnExit = [this](TObject* s) { EdtStayTimeExit(s); };
  Edttotal->OnExit = [this](TObject* s) { EdttotalExit(s); };

  Button1 = ui::Make<TButton>(this, {this, 300, 298, 75, 25, "OK", "IDOK", tourids::kSetOk});
  Button2 = ui::Make<TButton>(this, {this, 384, 298, 75, 25, "Cancel", "IDCANCEL", tourids::kSetCancel});
  Button1->SetDefault(true);
  DefaultButton = Button1;
  CancelButton = Button2;
  Button2->ModalResult = mrCancel;
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button2->OnClick = [this](TObject* s) { Button2Click(s); };

  pDoc = new TBookDocument(this);

  // Null when the book has no root element; the methods that start a walk over the book test for
  // that.
  root_ = MainBookDocument()->DocumentElement();
  FillTourTree(TvDisabledDVR, 0);
  FillTourTree(TvEnabledDVR, 1);
  Loaded = LoadTourParams();
}

std::string TFmCircleMonitorSet::ParamFileName() { return ui::ProgramFolder() + "CircleMonitorParam.xml"; }

void TFmCircleMonitorSet::FormActivate(TObject*) { Texts.Load(); }

void TFmCircleMonitorSet::FillTourTree(TTreeView* tree, int value) {
  if (!root_) return;
  for (int h = 0; h < root_.ChildCount(); ++h) {
    const TBookNode host = root_.Child(h);
    TTreeNode* node = nullptr;
    for (int c = 0; c < host.ChildCount(); ++c) {
      const TBookNode ch = host.Child(c);
      if (TourParamInt(ch.Attribute("CirclePlay"), 1) != value) continue;
      // The host's node is made with its first matching channel. A host without one is left out of
      // this tree, and a host with channels of both kinds appears in both trees.
      if (!node) node = tree->Items->AddChild(nullptr, host.Attribute("Name"));
      tree->Items->AddChild(node, ch.Attribute("Name"));
    }
  }
}

// Searches the top level only, where the hosts are, and returns the first node with that text, or
// null.
TTreeNode* TFmCircleMonitorSet::FindHostNode(TTreeView* tree, const std::string& name) {
  for (int i = 0; i < tree->Items->RootCount(); ++i) {
    if (tree->Items->Root(i)->Text() == name) return tree->Items->Root(i);
  }
  return nullptr;
}

void TFmCircleMonitorSet::MoveSelected(TTreeView* from, TTreeView* to) {
  TTreeNode* sel = from->Selected();
  if (!sel) return;
  // A node without a parent is a host, and all its channels move with it. They join the host's
  // node in the other tree if there is one: with channels A and B here and C there, the other tree
  // ends with C, A, B under one host.
  if (!sel->Parent()) {
    TTreeNode* host = FindHostNode(to, sel->Text());
    if (!host) host = to->Items->AddChild(nullptr, sel->Text());
    for (int i = 0; i < sel->Count(); ++i) to->Items->AddChild(host, sel->Item(i)->Text());
    // Deleted last, because its children go with it and their texts are still needed above.
    sel->Delete();
    return;
  }
  // Fetched while the selected node still exists; it is needed after that node is deleted.
  TTreeNode* parent = sel->Parent();
  TTreeNode* host = FindHostNode(to, parent->Text());
  if (!host) host = to->Items->AddChild(nullptr, parent->Text());
  to->Items->AddChild(host, sel->Text());
  host->Expand();
  sel->Delete();
  // A host left without channels is removed, as FillTourTree would not have listed it either.
  if (parent->Count() == 0) parent->Delete();
}

// Rebuilds the target from the book instead of moving nodes, so the source serves only to be
// cleared. Channels come back in book order, whatever moves were made before. Without a book root
// both trees end up empty.
void TFmCircleMonitorSet::MoveAll(TTreeView* from, TTreeView* to) {
  from->Items->Clear();
  to->Items->Clear();
  if (!root_) return;
  for (int h = 0; h < root_.ChildCount(); ++h) {
    const TBookNode host = root_.Child(h);
    if (host.ChildCount() == 0) continue;
    TTreeNode* node = to->Items->AddChild(nullptr, host.Attribute("Name"));
    for (int c = 0; c < host.ChildCount(); ++c) to->Items->AddChild(node, host.Child(c).Attribute("Name"));
  }
}

// Expects root_ to be set, which ApplyTourTrees has tested. Returns false, with nothing changed,
// when the book holds no such pair of names.
bool TFmCircleMonitorSet::SetCirclePlay(const std::string& hostName, const std::string& channelName, bool value) {
  for (int h = 0; h < root_.ChildCount(); ++h) {
    const TBookNode host = root_.Child(h);
    if (host.Attribute("Name") != hostName) continue;
    for (int c = 0; c < host.ChildCount(); ++c) {
      TBookNode ch = host.Child(c);
      if (ch.Attribute("Name") != channelName) continue;
      ch.SetAttribute("CirclePlay", value ? 1 : 0);
      return true;
    }
  }
  return false;
}

void TFmCircleMonitorSet::ApplyTourTrees() {
  if (!root_) return;
  std::vector<TSavedAttribute> saved;
  // The attribute of every channel is remembered before the first change, so a failed save can
  // restore the whole book's tour choice, including channels that had no CirclePlay at all.
  for (int h = 0; h < root_.ChildCount(); ++h) {
    for (int c = 0; c < root_.Child(h).ChildCount(); ++c)
      saved.push_back(Remember(root_.Child(h).Child(c), "CirclePlay"));
  }
  const struct {
    TTreeView* tree;
    bool value;
  } trees[] = {{TvDisabledDVR, false}, {TvEnabledDVR, true}};
  for (const auto& t : trees) {
    for (int i = 0; i < t.tree->Items->RootCount(); ++i) {
      TTreeNode* host = t.tree->Items->Root(i);
      for (int c = 0; c < host->Count(); ++c) SetCirclePlay(host->Text(), host->Item(c)->Text(), t.value);
    }
  }
  SaveBookOrUndo(saved);
}

bool TFmCircleMonitorSet::WriteDefaultTourParams(const std::string& path) {
  return base::WriteWholeFile(path, kDefaultTourParams, static_cast<size_t>(kDefaultTourParamsSize));
}

bool TFmCircleMonitorSet::LoadTourParams() {
  const std::string path = ParamFileName();
  // The result is not needed here: if the default file could not be written, the load below fails
  // and reports it.
  if (!ui::FileExists(path)) WriteDefaultTourParams(path);
  if (!pDoc->LoadFromFile(path) || !pDoc->DocumentElement()) {
    // The path stands in when the document gives no error text.
    ui::ShowBox(ui::BoxKind::Error, pDoc->LastError().empty() ? path : pDoc->LastError());
    return false;
  }
  const TBookNode root = pDoc->DocumentElement();
  Edttotal->SetText(root.Attribute("Totaltime"));
  EdtStayTime->SetText(root.Attribute("staytime"));
  CbxNum->SetItemIndex(TourPictureChoice(root.Attribute("num")));
  return true;
}

// Sets the attributes on the root that LoadTourParams read, so anything else in the document is
// written back with them. Returns false without a message when there is no root.
bool TFmCircleMonitorSet::SaveTourParams() {
  TBookNode root = pDoc->DocumentElement();
  if (!root) return false;
  root.SetAttribute("Totaltime", Edttotal->Text());
  root.SetAttribute("staytime", EdtStayTime->Text());
  root.SetAttribute("num", CbxNum->Text());
  // The operator's OK writes the tour over a broken file read from its copy
  // (its bytes are kept aside): what the dialog shows is what is saved.
  pDoc->AcceptRescue();
  if (pDoc->SaveToFile()) return true;
  ui::ShowBox(ui::BoxKind::Error, pDoc->LastError());
  return false;
}

// Serves both time fields. Backspace and Enter arrive as characters too and have to pass; setting
// Key to 0 swallows the rest. This sees single keys only, so the text as a whole is checked when
// the field is left.
void TFmCircleMonitorSet::EdtStayTimeKeyPress(TObject*, char& Key) {
  const bool pass = (Key >= '0' && Key <= '9') || Key == '\b' || Key == '\r' || Key == '.';
  if (!pass) Key = 0;
}

// The total is replaced by what TourTotalText makes of it, without a message, unlike the stay
// time, which is refused with one.
void TFmCircleMonitorSet::EdttotalExit(TObject*) { Edttotal->SetText(TourTotalText(Edttotal->Text())); }

// After a refused text the operator is returned to the field, which then holds 15 as a fresh
// start.
void TFmCircleMonitorSet::EdtStayTimeExit(TObject*) {
  if (TourStayTextAccepted(EdtStayTime->Text())) return;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M124");
  EdtStayTime->SetFocus();
  EdtStayTime->SetText("15");
}

void TFmCircleMonitorSet::Button1Click(TObject*) {
  // The fields' own checks run on leaving them; OK pressed straight from a
  // field applies them first, so no unchecked time is saved.
  EdttotalExit(this);
  // EdtStayTimeExit repeats the test, shows the message and resets the field. Returning before
  // SetModalResult keeps the dialog open, with neither the book nor the parameter file written.
  if (!TourStayTextAccepted(EdtStayTime->Text())) {
    EdtStayTimeExit(this);
    return;
  }
  ApplyTourTrees();
  SaveTourParams();
  SetModalResult(mrOk);
}

void TFmCircleMonitorSet::Button2Click(TObject*) { SetModalResult(mrCancel); }
