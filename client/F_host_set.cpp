/*
 * Edits the host book through a tree of system, recorders and channels and one panel for each of
 * the three levels. Choosing a node fills the panels and records its position in shownHost_ and
 * shownChannel_, which later clicks use to find the node in the book again. Add and Modify work in
 * two clicks: the first opens the fields, the second checks them, changes the document, saves it
 * and closes the fields. When a save fails the document gets its old content back and the panel
 * stays in editing, so the operator can try again.
 */
#include "client/F_host_set.h"

#include <vector>

#include "client/Booksave.h"
#include "client/Hostsetids.h"
#include "client/Adminsession.h"
#include "client/Shell.h"
#include "client/Setalarm.h"
#include "recorder/hostbook/hostbook.h"
#include "ui/dialogs.h"

namespace {

// Captions for RB[0] to RB[4]; the matching numbers are read from kHostChannelCounts by the same
// index.
const char* const kRadioDesign[5] = {"2", "4", "8", "13", "16"};

// The tree's four pictures: system, recorder, channel in the tour, channel
// outside it.
HIMAGELIST MakeTreeImages() {
  const COLORREF colours[4] = {RGB(0x30, 0x60, 0xC0), RGB(0x80, 0x40, 0xA0), RGB(0x20, 0xA0, 0x40),
                               RGB(0xA0, 0xA0, 0xA0)};
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 4, 0);
  if (!list) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (COLORREF c : colours) {
    // Made from the screen's context, because a bitmap compatible with a fresh memory context
    // would be monochrome.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, 16, 16}, inner{3, 3, 13, 13};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &inner, b);
    DeleteObject(b);
    // The bitmap must leave the context before it is added to the list and deleted.
    SelectObject(dc, old);
    ImageList_Add(list, bmp, nullptr);
    // The image list holds its own copy of the picture, so the bitmap can go.
    DeleteObject(bmp);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return list;
}

}  // namespace

THostSetForm::THostSetForm(TComponent* AOwner) : TForm(AOwner, "THostSetForm") {
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetCaption("Host and linkage settings");
  Texts.Caption(this, "ID_HOSTSET_C");
  SetClientSize(530, 453);
  OnActivate = [this](TObject* s) { FormActivate(s); };

  HostTreeView = ui::Make<TTreeView>(this, {this, 8, 8, 195, 405, "", nullptr, hostsetids::kTree});
  images_ = MakeTreeImages();
  HostTreeView->SetImages(images_);
  HostTreeView->OnChange = [this](TObject* s, TTreeNode* n) { HostTreeViewChange(s, n); };

  // The panels' columns: labels from the left, fields from kFieldLeft, and
  // a row of four buttons; wide enough for the longest translation.
  constexpr int kPanelWidth = 310, kFieldLeft = 140, kFieldWidth = 160, kButtonWidth = 70;
  // Columns 0 to 3 start at 8, 82, 156 and 230; the last button ends at 300, inside the panel's
  // 310.
  auto buttonAt = [](int column) { return 8 + column * (kButtonWidth + 4); };
  auto label = [this](TControl* parent, int x, int y, int w, const char* design, const char* id) {
    return ui::Make<TLabel>(this, {parent, x, y, w, 16, design, id});
  };
  auto edit = [this](TControl* parent, int x, int y, int w, int id) {
    return ui::Make<TEdit>(this, {parent, x, y, w, 21, "", nullptr, id});
  };
  auto button = [this](TControl* parent, int x, int y, const char* design, const char* textId, int id) {
    return ui::Make<TButton>(this, {parent, x, y, kButtonWidth, 25, design, textId, id});
  };

  // System panel.
  GroupBox3 = ui::Make<TGroupBox>(this, {this, 212, 4, kPanelWidth, 76, "System information", "ID_HOSTSET_SYS_C"});
  label(GroupBox3, 10, 22, 80, "System name", "ID_HOSTSET_SYS_LC");
  SysName = edit(GroupBox3, kFieldLeft, 18, kFieldWidth, hostsetids::kSysName);
  B_edit3 = button(GroupBox3, buttonAt(2), 44, "Modify", "ID_HOSTSET_BC2", hostsetids::kEdit3);
  B_cancel3 = button(GroupBox3, buttonAt(3), 44, "Cancel", "IDCANCEL", hostsetids::kCancel3);

  // Host panel.
  GroupBox1 = ui::Make<TGroupBox>(this, {this, 212, 84, kPanelWidth, 196, "Host information", "ID_HOSTSET_HOST_C"});
  label(GroupBox1, 10, 22, 84, "Host address", "ID_HOSTSET_HOST_LC1");
  HostIP = edit(GroupBox1, kFieldLeft, 18, kFieldWidth, hostsetids::kHostIP);
  HostIP->SetMaxLength(128);
  label(GroupBox1, 10, 48, 84, "Host name", "ID_HOSTSET_HOST_LC2");
  HostName = edit(GroupBox1, kFieldLeft, 44, kFieldWidth, hostsetids::kHostName);
  label(GroupBox1, 10, 74, 84, "Port", "ID_HOSTSET_HOST_LC3");
  HostPort = edit(GroupBox1, kFieldLeft, 70, 80, hostsetids::kHostPort);
  HostPort->SetMaxLength(5);
  // The passwords are carried, never shown or typed here; masked, so that no
  // other program reads them from the edits either.
  HostPassword = edit(GroupBox1, 0, 0, 10, 0);
  HostPassword->SetPasswordChar('*');
  HostPassword->SetVisible(false);
  Admin = edit(GroupBox1, 0, 0, 10, 0);
  Admin->SetPasswordChar('*');
  Admin->SetVisible(false);
  label(GroupBox1, 10, 98, 120, "Host channels", "ID_HOSTSET_HOST_LC6");
  // Three buttons to a row: i = 0 to 2 stand at x 10, 106 and 202 with y 116, and i = 3 starts the
  // second row at x 10, y 138.
  for (int i = 0; i < 5; ++i) {
    RB[i] = ui::Make<TRadioButton>(this, {GroupBox1, 10 + (i % 3) * 96, 116 + (i / 3) * 22, 90, 20,
                                          kRadioDesign[i] + ui::LoadTextOr("ID_HOSTSET_HOST_LC7", " channels"), nullptr,
                                          hostsetids::kRadio1 + i});
  }
  B_insert = button(GroupBox1, buttonAt(0), 164, "Add", "ID_HOSTSET_BC4", hostsetids::kInsert);
  B_edit1 = button(GroupBox1, buttonAt(1), 164, "Modify", "ID_HOSTSET_BC2", hostsetids::kEdit1);
  B_delete = button(GroupBox1, buttonAt(2), 164, "Delete", "ID_HOSTSET_BC3", hostsetids::kDelete);
  B_cancel1 = button(GroupBox1, buttonAt(3), 164, "Cancel", "IDCANCEL", hostsetids::kCancel1);

  // Channel panel.
  GroupBox2 = ui::Make<TGroupBox>(this, {this, 212, 284, kPanelWidth, 132, "Channel information", "ID_HOSTSET_CHANNEL_C"});
  label(GroupBox2, 10, 22, 84, "Channel name", "ID_HOSTSET_CHANNEL_LC1");
  ChannelName = edit(GroupBox2, kFieldLeft, 18, kFieldWidth, hostsetids::kChannelName);
  label(GroupBox2, 10, 48, 84, "Record time", "ID_HOSTSET_CHANNEL_LC3");
  RecordTime = edit(GroupBox2, kFieldLeft, 44, 60, hostsetids::kRecordTime);
  RecordTime->SetMaxLength(4);
  label(GroupBox2, kFieldLeft + 66, 48, 60, "seconds", "IDS_SECOND");
  // This hidden pair carries the channel's CirclePlay value from ShowChannel to the save in
  // B_edit2Click, so a modification writes it back unchanged.
  RB_C1 = ui::Make<TRadioButton>(this, {GroupBox2, 0, 0, 10, 10, "Yes", "ID_HOSTSET_CHANNEL_LC5"});
  RB_C1->SetVisible(false);
  RB_C2 = ui::Make<TRadioButton>(this, {GroupBox2, 0, 0, 10, 10, "No", "ID_HOSTSET_CHANNEL_LC6"});
  RB_C2->SetVisible(false);
  label(GroupBox2, 10, 76, 150, "Linked recording start", "ID_HOSTSET_CHANNEL_LC4");
  B_AlarmSet = button(GroupBox2, buttonAt(3), 70, "Set", "ID_HOSTSET_CHANNEL_BC", hostsetids::kAlarmSet);
  B_edit2 = button(GroupBox2, buttonAt(2), 100, "Modify", "ID_HOSTSET_BC2", hostsetids::kEdit2);
  B_cancel2 = button(GroupBox2, buttonAt(3), 100, "Cancel", "IDCANCEL", hostsetids::kCancel2);

  Button1 = ui::Make<TButton>(this, {this, 212 + kPanelWidth - 80, 422, 80, 25, "Return", "ID_HOSTSET_BC1", hostsetids::kReturn});
  Button1->ModalResult = mrCancel;

  Texts.AfterLoad = [this] { ApplyStateTexts(); };

  B_insert->OnClick = [this](TObject* s) { B_insertClick(s); };
  B_edit1->OnClick = [this](TObject* s) { B_edit1Click(s); };
  B_edit2->OnClick = [this](TObject* s) { B_edit2Click(s); };
  B_edit3->OnClick = [this](TObject* s) { B_edit3Click(s); };
  B_delete->OnClick = [this](TObject* s) { B_deleteClick(s); };
  B_cancel1->OnClick = [this](TObject* s) { B_cancel1Click(s); };
  B_cancel2->OnClick = [this](TObject* s) { B_cancel2Click(s); };
  B_cancel3->OnClick = [this](TObject* s) { B_cancel3Click(s); };
  B_AlarmSet->OnClick = [this](TObject* s) { B_AlarmSetClick(s); };

  SysName->SetEnabled(false);
  B_cancel3->SetEnabled(false);
  // While nothing is being edited, Enter and Esc both go to the Return button.
  SetRoles(Button1, Button1);
  UpdateEditButtons();
  SetHostFieldsEnabled(false);
  SetChannelFieldsEnabled(false);
}

THostSetForm::~THostSetForm() {
  // The form owns the list, as a tree view does not destroy its image list. It is null when
  // MakeTreeImages could not create one.
  if (images_) ImageList_Destroy(images_);
}

// ---- the book

TBookNode THostSetForm::Root() const { return MainBookDocument()->DocumentElement(); }

// An index outside the book, including the -1 that stands for nothing shown, gives an empty node.
// Callers therefore test the node and not the index.
TBookNode THostSetForm::HostAt(int index) const {
  TBookNode root = Root();
  if (!root || index < 0 || index >= root.ChildCount()) return TBookNode();
  return root.Child(index);
}

TBookNode THostSetForm::ChannelAt(int host, int channel) const {
  TBookNode h = HostAt(host);
  if (!h || channel < 0 || channel >= h.ChildCount()) return TBookNode();
  return h.Child(channel);
}

// Only reports the failure; the caller has to undo its change to the document, or book and file
// would differ.
bool THostSetForm::Save() {
  if (MainHostBook()->Save()) return true;
  ui::ShowBox(ui::BoxKind::Error, MainHostBook()->LastError());
  return false;
}

// ---- display

void THostSetForm::BuildHostTree() {
  TTreeNodes* items = HostTreeView->Items;
  // Nodes going and coming are no choice of the operator's.
  building_ = true;
  items->BeginUpdate();
  items->Clear();
  TBookNode root = Root();
  if (root) {
    TTreeNode* system = items->AddChild(nullptr, root.Attribute("Name"));
    system->SetImageIndex(0);
    // One tree node is added for each child, in book order. HostTreeViewChange relies on this when
    // it uses a tree node's Index as the book index.
    for (int i = 0; i < root.ChildCount(); ++i) {
      TBookNode host = root.Child(i);
      TTreeNode* h = items->AddChild(system, host.Attribute("Name"));
      h->SetImageIndex(1);
      for (int j = 0; j < host.ChildCount(); ++j) {
        TBookNode ch = host.Child(j);
        items->AddChild(h, ch.Attribute("Name"))->SetImageIndex(ChannelTourImage(ch.Attribute("CirclePlay")));
      }
    }
  }
  HostTreeView->FullExpand();
  items->EndUpdate();
  building_ = false;
}

// Remembers the texts as shown, so that B_edit1Click can later tell which fields were changed.
// With no recorder at this index shownHost_ becomes -1, and lookups through it find nothing.
void THostSetForm::ShowHost(int index) {
  TBookNode host = HostAt(index);
  shownHost_ = host ? index : -1;
  shownName_ = host.Attribute("Name");
  shownIP_ = host.Attribute("IP");
  shownPort_ = host.Attribute("Port");
  HostName->SetText(shownName_);
  HostIP->SetText(shownIP_);
  HostPort->SetText(shownPort_);
  HostPassword->SetText(host.Attribute("Password"));
  Admin->SetText(host.Attribute("Admin"));
  RB[ChannelCountChoice(host.Attribute("num"))]->SetChecked(true);
}

// Records the channel's index but not the recorder's. ShowHost has to be called for the same
// recorder, or shownHost_ and shownChannel_ would name a channel of another one.
void THostSetForm::ShowChannel(int host, int channel) {
  TBookNode ch = ChannelAt(host, channel);
  shownChannel_ = ch ? channel : -1;
  ChannelName->SetText(ch.Attribute("Name"));
  RecordTime->SetText(ch.Attribute("AlarmRecordTime"));
  if (ch.Attribute("CirclePlay") == "1")
    RB_C1->SetChecked(true);
  else
    RB_C2->SetChecked(true);
}

void THostSetForm::HostTreeViewChange(TObject*, TTreeNode* node) {
  if (building_) return;
  // Open modifications are dropped first, while shownHost_ and shownChannel_ still name the old
  // entry, because both cancel handlers show that entry again.
  if (hostState_ == THostPanel::Modifying) B_cancel1Click(this);
  if (channelEditing_) B_cancel2Click(this);
  if (!node) return;
  // Level 0 is the system, 1 a recorder and 2 a channel.
  if (node->Level() == 0) {
    SysName->SetText(node->Text());
  } else if (node->Level() == 1) {
    ShowHost(node->Index());
    // Choosing a recorder also shows its first channel, so the channel panel does not keep one of
    // another recorder.
    ShowChannel(node->Index(), 0);
  } else {
    int host = node->Parent()->Index();
    ShowChannel(host, node->Index());
    ShowHost(host);
  }
}

void THostSetForm::FormActivate(TObject*) {
  // Built once: a rebuild at a later activation (after another form of the
  // program) would cancel the modification a check refused.
  if (!built_) {
    built_ = true;
    BuildHostTree();
    // Called by hand, because building_ made the handler ignore whatever the tree reported during
    // the build.
    HostTreeViewChange(this, HostTreeView->Items->GetFirstNode());
  }
  Texts.Load();
}

// ---- states

void THostSetForm::ApplyStateTexts() {
  const std::string ok = ui::LoadTextOr("IDOK", "OK");
  const std::string modify = ui::LoadTextOr("ID_HOSTSET_BC2", "Modify");
  // The button that opened a panel reads OK during the editing, since its second click confirms.
  // This runs after each load of the texts as well, or the load would put Add and Modify back in
  // the middle of an edit.
  B_insert->SetCaption(hostState_ == THostPanel::Adding ? ok : ui::LoadTextOr("ID_HOSTSET_BC4", "Add"));
  B_edit1->SetCaption(hostState_ == THostPanel::Modifying ? ok : modify);
  B_edit2->SetCaption(channelEditing_ ? ok : modify);
  B_edit3->SetCaption(systemEditing_ ? ok : modify);
  const std::string channels = ui::LoadTextOr("ID_HOSTSET_HOST_LC7", " channels");
  for (int i = 0; i < 5; ++i) RB[i]->SetCaption(kRadioDesign[i] + channels);
}

// Moves Enter and Esc to the given buttons, taking the roles from the others first. During an edit
// Esc then reaches the panel's own Cancel and not Return, whose modal result would close the
// dialog.
void THostSetForm::SetRoles(TButton* def, TButton* cancel) {
  for (TButton* b : {Button1, B_insert, B_edit1, B_edit2, B_edit3}) {
    if (b != def && b->Default()) b->SetDefault(false);
  }
  for (TButton* b : {Button1, B_cancel1, B_cancel2, B_cancel3}) {
    if (b != cancel) b->SetCancel(false);
  }
  def->SetDefault(true);
  cancel->SetCancel(true);
}

// Sets the buttons for the idle state. Modify and Delete need at least one recorder in the book.
void THostSetForm::UpdateEditButtons() {
  bool any = Root() && Root().ChildCount() > 0;
  B_insert->SetEnabled(true);
  B_cancel1->SetEnabled(false);
  B_cancel2->SetEnabled(false);
  B_cancel3->SetEnabled(false);
  B_edit1->SetEnabled(any);
  B_delete->SetEnabled(any);
  B_edit2->SetEnabled(any);
}

void THostSetForm::SetHostFieldsEnabled(bool on) {
  for (TEdit* e : {HostName, HostIP, HostPort, HostPassword, Admin}) e->SetEnabled(on);
  // Switching on leaves the radio buttons alone: the channel count can be chosen only for a new
  // recorder, and B_insertClick enables them itself.
  if (!on) {
    for (TRadioButton* r : RB) r->SetEnabled(false);
  }
}

void THostSetForm::SetChannelFieldsEnabled(bool on) {
  ChannelName->SetEnabled(on);
  RecordTime->SetEnabled(on);
  RB_C1->SetEnabled(on);
  RB_C2->SetEnabled(on);
  B_AlarmSet->SetEnabled(on);
}

void THostSetForm::ClearFields() {
  for (TEdit* e : {HostName, HostIP, HostPort, HostPassword, Admin, ChannelName, RecordTime}) e->SetText("");
}

// ---- checks

bool THostSetForm::Refused(const TFieldCheck& check, TEdit* field) {
  // True means the click must stop. Callers join these checks with ||, so only the first failing
  // field brings up a message and takes the focus.
  if (check.Passed()) return false;
  ui::ShowBoxById(check.TitleId == "IDM_TITLE_INFO" ? ui::BoxKind::Information : ui::BoxKind::Error, check.MessageId);
  if (check.Effect == TFieldEffect::Empty) field->SetText("");
  if (check.Effect == TFieldEffect::ChannelPrefix) field->SetText(ui::LoadText("IDS_HOSTSET_CHANNEL"));
  field->SetFocus();
  return true;
}

bool THostSetForm::AdminGuard() {
  // Refuses, by returning true, while the administrator connection belongs to the recorder named
  // in the field.
  if (!AdminConnected || HostName->Text() != AdminHostName) return false;
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M54");
  return true;
}

bool THostSetForm::HostNameTaken(int exceptIndex, const std::string& exceptName) {
  const std::string name = HostName->Text();
  // An unchanged name passes even if the book holds it twice. For a new recorder the caller gives
  // -1, so this shortcut is off and each recorder's name is compared.
  if (name == exceptName && exceptIndex >= 0) return false;
  TBookNode root = Root();
  for (int i = 0; root && i < root.ChildCount(); ++i) {
    if (i != exceptIndex && root.Child(i).Attribute("Name") == name) {
      ui::ShowBoxById(ui::BoxKind::Error, "IDM_M51");
      HostName->SetFocus();
      return true;
    }
  }
  return false;
}

// Looks only within one recorder; channels of different recorders may share a name.
bool THostSetForm::ChannelNameTaken(int host, int exceptIndex, const std::string& exceptName) {
  const std::string name = ChannelName->Text();
  if (name == exceptName) return false;
  TBookNode h = HostAt(host);
  for (int i = 0; h && i < h.ChildCount(); ++i) {
    if (i != exceptIndex && h.Child(i).Attribute("Name") == name) {
      ui::ShowBoxById(ui::BoxKind::Error, "IDM_M53");
      ChannelName->SetFocus();
      return true;
    }
  }
  return false;
}

// ---- the host panel

void THostSetForm::B_insertClick(TObject*) {
  // The first click only opens a blank panel; nothing enters the book before the second one.
  if (hostState_ == THostPanel::Idle) {
    hostState_ = THostPanel::Adding;
    B_edit1->SetEnabled(false);
    B_delete->SetEnabled(false);
    B_edit2->SetEnabled(false);
    B_cancel1->SetEnabled(true);
    ClearFields();
    // RB[2] is the choice of 8 channels, the same number the second click falls back to.
    RB[2]->SetChecked(true);
    SetHostFieldsEnabled(true);
    for (TRadioButton* r : RB) r->SetEnabled(true);
    ApplyStateTexts();
    SetRoles(B_insert, B_cancel1);
    HostIP->SetFocus();
    return;
  }
  if (hostState_ != THostPanel::Adding) return;
  if (Refused(CheckHostNameText(HostName->Text()), HostName) || Refused(CheckHostIPText(HostIP->Text()), HostIP) ||
      Refused(CheckHostPortText(HostPort->Text()), HostPort) || HostNameTaken(-1, ""))
    return;
  // Stays at 8 if none of the buttons is checked.
  int num = 8;
  for (int i = 0; i < 5; ++i) {
    if (RB[i]->Checked()) num = kHostChannelCounts[i];
  }
  TBookNode root = Root();
  if (!root) return;
  // Added before its attributes are built, so the child count passed below already includes it:
  // the first recorder of an empty book gets 1.
  TBookNode host = root.AddChild("Host");
  // A new recorder has no passwords yet, whichever recorder was shown before.
  for (const auto& a : NewHostAttributes(HostName->Text(), HostIP->Text(), HostPort->Text(), "", "", num,
                                         root.ChildCount()))
    host.SetAttribute(a.first, a.second);
  // The recorder gets as many channel children as chosen, built from the indices 0 to num - 1.
  for (int i = 0; i < num; ++i) {
    TBookNode ch = host.AddChild("channel");
    for (const auto& a : NewChannelAttributes(i, NewChannelName(i))) ch.SetAttribute(a.first, a.second);
  }
  // Taking the node out again leaves the book as it was; the state stays Adding and the typed text
  // is kept for another try.
  if (!Save()) {
    root.RemoveChild(host);
    return;
  }
  hostState_ = THostPanel::Idle;
  ApplyStateTexts();
  BuildHostTree();
  B_cancel1->SetEnabled(false);
  B_edit1->SetEnabled(true);
  B_edit2->SetEnabled(true);
  B_delete->SetEnabled(true);
  SetHostFieldsEnabled(false);
  SetRoles(Button1, Button1);
}

void THostSetForm::B_edit1Click(TObject*) {
  // Both refusals are tested on each of the two clicks, so a tour that starts during the editing
  // also keeps the change from being saved.
  if (AdminGuard()) return;
  if (TourRunning() || TourHeld()) {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M55");
    return;
  }
  if (hostState_ == THostPanel::Idle) {
    // An empty name field means that no recorder is shown.
    if (HostName->Text().empty()) return;
    hostState_ = THostPanel::Modifying;
    B_insert->SetEnabled(false);
    B_delete->SetEnabled(false);
    B_edit2->SetEnabled(false);
    B_cancel1->SetEnabled(true);
    SetHostFieldsEnabled(true);
    // The number of channels of an existing recorder cannot be changed here, as its channel nodes
    // are already in the book.
    for (TRadioButton* r : RB) r->SetEnabled(false);
    ApplyStateTexts();
    SetRoles(B_edit1, B_cancel1);
    HostIP->SetFocus();
    return;
  }
  if (hostState_ != THostPanel::Modifying) return;
  if (Refused(CheckHostNameText(HostName->Text()), HostName) || Refused(CheckHostIPText(HostIP->Text()), HostIP) ||
      Refused(CheckHostPortText(HostPort->Text()), HostPort))
    return;
  TBookNode host = HostAt(shownHost_);
  // The recorder's own index and shown name are exempt, so keeping the name does not count as a
  // duplicate.
  if (host && HostNameTaken(shownHost_, shownName_)) return;
  if (host) {
    std::vector<TSavedAttribute> saved;
    const std::pair<const char*, TEdit*> fields[] = {{"Name", HostName}, {"IP", HostIP}, {"Port", HostPort}};
    const std::string shown[] = {shownName_, shownIP_, shownPort_};
    for (int i = 0; i < 3; ++i) {
      // Only what was changed: a name the code page cannot show stays as it is.
      if (fields[i].second->Text() == shown[i]) continue;
      // The old value must be remembered before the write below, since Restore needs it when the
      // save fails.
      saved.push_back(Remember(host, fields[i].first));
      host.SetAttribute(fields[i].first, fields[i].second->Text());
    }
    if (!Save()) {
      Restore(saved);
      return;
    }
    // Moved on only after a successful save; the next modification compares its fields with these.
    shownName_ = HostName->Text();
    shownIP_ = HostIP->Text();
    shownPort_ = HostPort->Text();
  }
  // A recorder that vanished from the book is not written; the panel goes idle.
  hostState_ = THostPanel::Idle;
  BuildHostTree();
  B_insert->SetEnabled(true);
  B_delete->SetEnabled(true);
  B_edit2->SetEnabled(true);
  B_cancel1->SetEnabled(false);
  SetHostFieldsEnabled(false);
  ApplyStateTexts();
  SetRoles(Button1, Button1);
}

void THostSetForm::B_deleteClick(TObject*) {
  if (HostName->Text().empty()) return;
  if (ui::ShowBoxById(ui::BoxKind::Warning, "IDM_M63", MB_OKCANCEL) != IDOK) return;
  TBookNode root = Root();
  TBookNode host = HostAt(shownHost_);
  if (root && host) {
    // Fetched before the removal, because the indices shift afterwards. With recorders A, B and C
    // and B at index 1 deleted, this finds C at index 2; after the removal C would be at 1.
    TBookNode next = HostAt(shownHost_ + 1);
    root.RemoveChild(host);
    if (!Save()) {
      // Put it back where it was.
      root.InsertBefore(host, next);
      return;
    }
  }
  ClearFields();
  // The index now belongs to the recorder that moved up, so it must not be used for the deleted
  // one any longer.
  shownHost_ = shownChannel_ = -1;
  shownName_.clear();
  shownIP_.clear();
  shownPort_.clear();
  // Reads the book and not the tree, so Modify and Delete go grey at once when the last recorder
  // is gone.
  UpdateEditButtons();
  BuildHostTree();
}

// Also called by HostTreeViewChange when another node is chosen. A cancelled addition leaves blank
// fields, while a cancelled modification is read again from the book. hostState_ is reset after
// the branches, as they still test it.
void THostSetForm::B_cancel1Click(TObject*) {
  B_cancel1->SetEnabled(false);
  if (hostState_ == THostPanel::Adding) {
    ClearFields();
    RB[2]->SetChecked(true);
    B_edit1->SetEnabled(true);
    B_edit2->SetEnabled(true);
    B_delete->SetEnabled(true);
  } else if (hostState_ == THostPanel::Modifying) {
    ShowHost(shownHost_);
    B_insert->SetEnabled(true);
    B_delete->SetEnabled(true);
    B_edit2->SetEnabled(true);
  }
  hostState_ = THostPanel::Idle;
  ApplyStateTexts();
  SetHostFieldsEnabled(false);
  SetRoles(Button1, Button1);
}

// ---- the channel panel

void THostSetForm::B_edit2Click(TObject*) {
  if (AdminGuard()) return;
  if (!channelEditing_) {
    if (ChannelName->Text().empty()) return;
    channelEditing_ = true;
    B_insert->SetEnabled(false);
    B_delete->SetEnabled(false);
    B_edit1->SetEnabled(false);
    B_cancel2->SetEnabled(true);
    // Kept as the text to compare with: an unchanged name is neither checked for duplicates nor
    // written.
    OldChannelName = ChannelName->Text();
    SetChannelFieldsEnabled(true);
    ApplyStateTexts();
    SetRoles(B_edit2, B_cancel2);
    ChannelName->SetFocus();
    return;
  }
  if (Refused(CheckChannelNameText(ChannelName->Text()), ChannelName) ||
      Refused(CheckRecordTimeText(RecordTime->Text()), RecordTime))
    return;
  // If the channel is no longer in the book nothing is written, and the panel still closes.
  TBookNode ch = ChannelAt(shownHost_, shownChannel_);
  if (ch && ChannelNameTaken(shownHost_, shownChannel_, OldChannelName)) return;
  if (ch) {
    std::vector<TSavedAttribute> saved;
    // Written only when changed, since the field may hold a code page's rendering of the name and
    // would replace the book's real characters.
    if (ChannelName->Text() != OldChannelName) {
      saved.push_back(Remember(ch, "Name"));
      ch.SetAttribute("Name", ChannelName->Text());
    }
    saved.push_back(Remember(ch, "CirclePlay"));
    ch.SetAttribute("CirclePlay", RB_C1->Checked() ? "1" : "0");
    saved.push_back(Remember(ch, "AlarmRecordTime"));
    ch.SetAttribute("AlarmRecordTime", RecordTime->Text());
    // A failed save undoes the three attributes in the document and leaves the fields open.
    if (!Save()) {
      Restore(saved);
      return;
    }
  }
  channelEditing_ = false;
  BuildHostTree();
  B_insert->SetEnabled(true);
  B_delete->SetEnabled(true);
  B_edit1->SetEnabled(true);
  B_cancel2->SetEnabled(false);
  SetChannelFieldsEnabled(false);
  ApplyStateTexts();
  SetRoles(Button1, Button1);
}

void THostSetForm::B_cancel2Click(TObject*) {
  // Reads the channel from the book again, which discards what was typed.
  ShowChannel(shownHost_, shownChannel_);
  channelEditing_ = false;
  B_insert->SetEnabled(true);
  B_delete->SetEnabled(true);
  B_edit1->SetEnabled(true);
  B_cancel2->SetEnabled(false);
  SetChannelFieldsEnabled(false);
  ApplyStateTexts();
  SetRoles(Button1, Button1);
}

void THostSetForm::B_AlarmSetClick(TObject*) {
  // The alarm-linked recording dialog finds the channel by these two names,
  // compared in the book's own characters: a field unchanged since it was
  // shown passes the name the book holds, not the code page's rendering.
  TBookNode host = HostAt(shownHost_);
  TBookNode ch = ChannelAt(shownHost_, shownChannel_);
  const std::string hostText = HostName->Text(), channelText = ChannelName->Text();
  AlarmSetHost = host && hostText == shownName_ ? host.AttributeW("Name") : ui::Widen(hostText);
  // The text must also match the book's present name, because OldChannelName only tells what was
  // shown when the editing began. The Set button is enabled only during that editing, so
  // OldChannelName belongs to this channel.
  AlarmSetChannel = ch && channelText == OldChannelName && channelText == ch.Attribute("Name")
                                  ? ch.AttributeW("Name")
                                  : ui::Widen(channelText);
  // Created after both names are set, as the dialog finds its channel through them.
  auto* form = new TAlarmSetForm(nullptr);
  form->ShowModal();
  Free(form);
}

// ---- the system panel

void THostSetForm::B_edit3Click(TObject*) {
  if (!systemEditing_) {
    systemEditing_ = true;
    SysName->SetEnabled(true);
    B_cancel3->SetEnabled(true);
    // Serves two purposes: the second click compares with it, and Cancel puts it back.
    OldSystemName = SysName->Text();
    ApplyStateTexts();
    SetRoles(B_edit3, B_cancel3);
    SysName->SetFocus();
    return;
  }
  if (Refused(CheckSystemNameText(SysName->Text()), SysName)) return;
  TBookNode root = Root();
  // An unchanged name skips the write, the save and the rebuilding of the tree, and just closes
  // the field.
  if (root && SysName->Text() != OldSystemName) {
    std::vector<TSavedAttribute> saved{Remember(root, "Name")};
    root.SetAttribute("Name", SysName->Text());
    if (!Save()) {
      Restore(saved);
      return;
    }
    BuildHostTree();
  }
  systemEditing_ = false;
  SysName->SetEnabled(false);
  B_cancel3->SetEnabled(false);
  ApplyStateTexts();
  SetRoles(Button1, Button1);
}

void THostSetForm::B_cancel3Click(TObject*) {
  // Comes from memory and not from the book. The Cancel button is enabled only after the first
  // Modify click has stored this text.
  SysName->SetText(OldSystemName);
  systemEditing_ = false;
  SysName->SetEnabled(false);
  B_cancel3->SetEnabled(false);
  ApplyStateTexts();
  SetRoles(Button1, Button1);
}
