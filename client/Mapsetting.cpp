/*
 * Lists the top map and each recorder with the path of its picture, and lets the operator choose
 * another file or open the marker editor. Row 0 stands for the root element and row r for its
 * child r - 1; Paths runs parallel to the rows. The constructor ends by filling both from the
 * book. Browse changes only the row and its path, and confirm brings the changed paths into the
 * book.
 */
#include "client/Mapsetting.h"

#include <vector>

#include "client/Booksave.h"
#include "client/Shell.h"
#include "client/Mapedit.h"
#include "client/Mapids.h"
#include "client/Reportlist.h"
#include "recorder/hostbook/hostbook.h"
#include "recorder/hostbook/mapmath.h"

TFormMapSetting::TFormMapSetting(TComponent* AOwner) : TForm(AOwner, "TFormMapSetting") {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Electronic map settings");
  Texts.Caption(this, "ID_MAPSET_C");
  SetClientSize(425, 296);
  OnActivate = [this](TObject* s) { FormActivate(s); };

  ListView1 = MakeReportList(this, {this, 8, 8, 409, 249, "", nullptr, mapids::kSetList},
                             {{"Map", "ID_MAPSET_LC1", 100}, {"Bitmap", "ID_MAPSET_LC2", 300}}, false);
  ListView1->OnSelectItem = [this](TObject* s, TListItem* i, bool sel) { ListView1SelectItem(s, i, sel); };
  ListView1->OnDblClick = [this](TObject* s) { ButtonEditClick(s); };

  OpenDlg = new TOpenDialog(this);
  OpenDlg->DefaultExt = "bmp";
  OpenDlg->Filter = "Bitmaps (*.bmp)|*.bmp";

  ButtonBrowse = ui::Make<TButton>(this, {this, 8, 264, 85, 25, "Browse", "ID_MAPSET_BC1", mapids::kSetBrowse});
  ButtonEdit = ui::Make<TButton>(this, {this, 98, 264, 85, 25, "Edit", "ID_MAPSET_BC2", mapids::kSetEdit});
  ButtonConfirm = ui::Make<TButton>(this, {this, 262, 264, 75, 25, "OK", "IDOK", mapids::kSetConfirm});
  ButtonCancel = ui::Make<TButton>(this, {this, 342, 264, 75, 25, "Cancel", "IDCANCEL", mapids::kSetCancel});
  // Both buttons need a row to work on; ListView1SelectItem turns them on and off with the
  // selection.
  ButtonBrowse->SetEnabled(false);
  ButtonEdit->SetEnabled(false);
  ButtonConfirm->SetDefault(true);
  DefaultButton = ButtonConfirm;
  CancelButton = ButtonCancel;
  ButtonBrowse->OnClick = [this](TObject* s) { ButtonBrowseClick(s); };
  ButtonEdit->OnClick = [this](TObject* s) { ButtonEditClick(s); };
  ButtonConfirm->OnClick = [this](TObject* s) { ButtonConfirmClick(s); };
  ButtonCancel->OnClick = [this](TObject* s) { ButtonCancelClick(s); };

  FormCreate();
}

// A book without a root leaves the list empty, and confirm then closes the form without writing.
void TFormMapSetting::FormCreate() {
  Root = MainBookDocument()->DocumentElement();
  if (!Root) return;
  auto add = [this](const std::string& caption, const TBookNode& node) {
    TListItem* row = ListView1->Items->Add();
    row->SetCaption(caption);
    // The path is added together with its row, so a row's index is also its index in Paths.
    Paths.push_back(MapPathShown(node.AttributeW("map")));
    row->SubItems->Add(ui::Narrow(Paths.back()));
  };
  add(ui::LoadTextOr("IDS_MAPSET_1", "Top map"), Root);
  for (int i = 0; i < Root.ChildCount(); ++i) {
    HostNode = Root.Child(i);
    add(HostNode.Attribute("Name"), HostNode);
  }
}

void TFormMapSetting::FormActivate(TObject*) { Texts.Load(); }

void TFormMapSetting::ListView1SelectItem(TObject*, TListItem*, bool Selected) {
  ButtonBrowse->SetEnabled(Selected);
  ButtonEdit->SetEnabled(Selected);
}

void TFormMapSetting::ButtonBrowseClick(TObject*) {
  TListItem* row = ListView1->Selected();
  if (!row || !OpenDlg->Execute()) return;
  // The choice goes into Paths and the list only; the book's attribute waits for confirm.
  Paths[static_cast<size_t>(row->Index())] = ui::Widen(OpenDlg->FileName);
  row->SubItems->Put(0, OpenDlg->FileName);
  Modified = true;
}

void TFormMapSetting::ButtonEditClick(TObject*) {
  TListItem* row = ListView1->Selected();
  if (!row) return;
  const int r = row->Index();
  // Row 0 opens the top map and other rows a recorder's channels. The editor gets the path from
  // Paths, so a picture chosen a moment ago shows there before it is saved.
  auto* editor = new TFormMapEdit(this, r != 0, r, Paths[static_cast<size_t>(r)]);
  editor->Label1->SetCaption(row->Caption() + " " +
                             ui::LoadTextOr(r == 0 ? "IDS_MAPSET_2" : "IDS_MAPSET_3", r == 0 ? "(recorders)" : "(channels)"));
  // The label's width follows the caption just set, so the panel is sized after it, with 16 pixels
  // to spare on the right.
  editor->Panel3->SetWidth(editor->Label1->Left() + editor->Label1->Width() + 16);
  editor->ShowModal();
  // Set whatever the editor's result was. Confirm compares the paths, so those that match the book
  // are still not written.
  Modified = true;
  Free(editor);
}

void TFormMapSetting::ButtonConfirmClick(TObject*) {
  // A root also means that FormCreate added the top map's row, so Paths[0] exists.
  if (Modified && Root) {
    std::vector<TSavedAttribute> saved;
    // Only a path that differs from the book's is written, in its own characters.
    auto set = [&](TBookNode node, const std::wstring& path) {
      // HasAttribute is asked too, so that an element lacking the attribute gets it even when the
      // path is empty.
      if (node.HasAttribute("map") && node.AttributeW("map") == path) return;
      saved.push_back(Remember(node, "map"));
      node.SetAttributeW("map", path);
    };
    set(Root, Paths[0]);
    // Paths[2] belongs to child 1. The loop also stops at the book's last recorder, in case there
    // are now fewer of them than rows.
    for (size_t r = 1; r < Paths.size() && static_cast<int>(r) - 1 < Root.ChildCount(); ++r)
      set(Root.Child(static_cast<int>(r) - 1), Paths[r]);
    // The form stays open when the save fails, with the chosen paths still in the list.
    if (!SaveBookOrUndo(saved)) return;
  }
  SetModalResult(mrOk);
}

void TFormMapSetting::ButtonCancelClick(TObject*) { SetModalResult(mrCancel); }
