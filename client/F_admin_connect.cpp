/*
 * Lets the operator choose a recorder and type its administrator password, then leaves the
 * address, port, password and name in public fields for the caller. Each activation wipes the
 * first three and refills the list in the order of the book's children. OK depends on that order:
 * it takes the list index as the child index, and closes the dialog with mrOk only when a node is
 * found there.
 */
#include "client/F_admin_connect.h"

#include "client/Dialogparts.h"
#include "client/Shell.h"
#include "recorder/hostbook/hostbook.h"

TAdminConnect* AdminConnect = nullptr;

TAdminConnect::TAdminConnect(TComponent* AOwner) : TForm(AOwner, "TAdminConnect") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Administrator login");
  Texts.Caption(this, "ID_ADMINCONNECT_C1");
  SetClientSize(300, 120);
  auto dropDown = [](TComboBox* c) { c->SetStyle(csDropDownList); };
  Label2 = ui::Make<TLabel>(this, {this, 12, 16, 80, 16, "Recorder:", "ID_ADMINCONNECT_LC1"});
  CB_server = ui::Make<TComboBox>(this, {this, 100, 12, 185, 21}, dropDown);
  Label3 = ui::Make<TLabel>(this, {this, 12, 46, 80, 16, "Password:", "ID_ADMINCONNECT_LC2"});
  Password = ui::Make<TEdit>(this, {this, 100, 42, 185, 21});
  // Six single-byte characters and the terminator fit in the eight bytes of HostPassword.
  Password->SetMaxLength(6);
  Password->SetPasswordChar('*');
  OK = ui::Make<TButton>(this, {this, 60, 82, 75, 25, "OK", "IDOK2"});
  OK->SetDefault(true);
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  Cancel = ui::Make<TButton>(this, {this, 165, 82, 75, 25, "Cancel", "IDCANCEL"});
  Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
  CancelButton = Cancel;
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

// The host book's root as the main window holds it (the document is reloaded
// when the operator edits the host book, so it is looked up each time).
TBookNode TAdminConnect::Root() const {
  return MainHostBook() ? MainHostBook()->Root() : TBookNode();
}

void TAdminConnect::FormActivate(TObject*) {
  // HostName is not cleared here, so it keeps the name from the last OK.
  HostIP[0] = '\0';
  std::memset(HostPassword, 0, sizeof HostPassword);
  HostPort = 0;
  Password->Clear();
  FillServerList();
  Texts.Load();
}

void TAdminConnect::FillServerList() {
  CB_server->Items->Clear();
  TBookNode root = Root();
  if (root) {
    for (const TBookNode& host : root.Children()) CB_server->Items->Add(host.Attribute("Name"));
  }
  // With an empty or absent book nothing is selected, and OKClick returns at once with the dialog
  // still open.
  CB_server->SetItemIndex(CB_server->Items->Count() > 0 ? 0 : -1);
}

void TAdminConnect::OKClick(TObject*) {
  if (CB_server->Items->Count() == 0) return;
  TBookNode root = Root();
  const int i = CB_server->ItemIndex();
  TBookNode host = root && i >= 0 ? root.Child(i) : TBookNode();
  if (!host) return;
  CopyField(HostIP, sizeof HostIP, host.Attribute("IP"));
  HostPort = host.AttributeIntDef("Port", 0);
  CopyField(HostPassword, sizeof HostPassword, Password->Text());
  HostName = host.Attribute("Name");
  SetModalResult(mrOk);
}

void TAdminConnect::CancelClick(TObject*) { SetModalResult(mrCancel); }
