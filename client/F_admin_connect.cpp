#include "client/F_admin_connect.h"

#include "client/Dialogparts.h"
#include "client/Main.h"
#include "outside/language/language.h"

TAdminConnect* AdminConnect = nullptr;

TAdminConnect::TAdminConnect(TComponent* AOwner) : TForm(AOwner, "TAdminConnect") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Administrator login");
  SetClientSize(300, 120);
  Label2 = NewLabel(this, 12, 16, "Recorder:");
  CB_server = new TComboBox(this);
  CB_server->SetStyle(csDropDownList);
  CB_server->SetParent(this);
  CB_server->SetBounds(100, 12, 185, 21);
  Label3 = NewLabel(this, 12, 46, "Password:");
  Password = new TEdit(this);
  Password->SetParent(this);
  Password->SetBounds(100, 42, 185, 21);
  Password->SetMaxLength(6);
  Password->SetPasswordChar('*');
  OK = new TButton(this);
  OK->SetParent(this);
  OK->SetBounds(60, 82, 75, 25);
  OK->SetCaption("OK");
  OK->SetDefault(true);
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  Cancel = new TButton(this);
  Cancel->SetParent(this);
  Cancel->SetBounds(165, 82, 75, 25);
  Cancel->SetCaption("Cancel");
  Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
  CancelButton = Cancel;
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

// The host book's root as the main window holds it (the document is reloaded
// when the operator edits the host book, so it is looked up each time).
TXMLNode TAdminConnect::Root() const {
  return MainForm && MainForm->HostBook ? MainForm->HostBook->Root() : TXMLNode();
}

void TAdminConnect::FormActivate(TObject*) {
  HostIP[0] = '\0';
  std::memset(HostPassword, 0, sizeof HostPassword);
  HostPort = 0;
  Password->Clear();
  FillServerList();
  if (OpenStrings("Korvex") & 0xFF) {
    SetCaption(ui::LoadText("ID_ADMINCONNECT_C1"));
    Label2->SetCaption(ui::LoadText("ID_ADMINCONNECT_LC1"));
    Label3->SetCaption(ui::LoadText("ID_ADMINCONNECT_LC2"));
    Cancel->SetCaption(ui::LoadText("IDCANCEL"));
    OK->SetCaption(ui::LoadText("IDOK2"));
  }
}

void TAdminConnect::FillServerList() {
  CB_server->Items->Clear();
  TXMLNode root = Root();
  if (root) {
    for (int i = 0; i < root.ChildCount(); ++i) CB_server->Items->Add(root.Child(i).Attribute("Name"));
  }
  CB_server->SetItemIndex(CB_server->Items->Count() > 0 ? 0 : -1);
}

void TAdminConnect::OKClick(TObject*) {
  if (CB_server->Items->Count() == 0) return;
  TXMLNode root = Root();
  const int i = CB_server->ItemIndex();
  if (!root || i < 0 || i >= root.ChildCount()) return;
  TXMLNode host = root.Child(i);
  CopyField(HostIP, sizeof HostIP, host.Attribute("IP"));
  HostPort = host.AttributeIntDef("Port", 0);
  CopyField(HostPassword, sizeof HostPassword, Password->Text());
  HostName = host.Attribute("Name");
  SetModalResult(mrOk);
}

void TAdminConnect::CancelClick(TObject*) { SetModalResult(mrCancel); }
