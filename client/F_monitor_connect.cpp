/*
 * Lets the operator pick a recorder from the host book and one of its enabled channels, and leaves
 * the connection data in public members for the caller. Activation wipes those members and
 * rebuilds both lists; choosing another recorder rebuilds only the channel list. OKClick turns the
 * selection back into book data and closes with mrOk. The recorder list keeps the order of the
 * book, since its index finds the node again, while a channel is found again by its name.
 */
#include "client/F_monitor_connect.h"

#include "client/Dialogparts.h"
#include "client/Shell.h"
#include "recorder/hostbook/hostbook.h"

TMonitorConnect* MonitorConnect = nullptr;

TMonitorConnect::TMonitorConnect(TComponent* AOwner) : TForm(AOwner, "TMonitorConnect") {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption("Connect a video window");
  Texts.Caption(this, "ID_MONITORCONNECT_C");
  SetClientSize(300, 150);
  auto dropDown = [](TComboBox* c) { c->SetStyle(csDropDownList); };
  Label2 = ui::Make<TLabel>(this, {this, 12, 16, 80, 16, "Recorder:", "ID_MONITORCONNECT_LC1"});
  CB_host = ui::Make<TComboBox>(this, {this, 100, 12, 185, 21}, dropDown);
  CB_host->OnSelect = [this](TObject* s) { CB_hostSelect(s); };
  Label3 = ui::Make<TLabel>(this, {this, 12, 46, 80, 16, "Channel:", "ID_MONITORCONNECT_LC2"});
  CB_channels = ui::Make<TComboBox>(this, {this, 100, 42, 185, 21}, dropDown);
  Label1 = ui::Make<TLabel>(this, {this, 12, 76, 80, 16, "Password:", "ID_ADMINCONNECT_LC2"});
  EdtPwd = ui::Make<TEdit>(this, {this, 100, 72, 185, 21});
  // Six characters leave room for the terminator in the eight bytes of HostPassword.
  EdtPwd->SetMaxLength(6);
  EdtPwd->SetPasswordChar('*');
  OK = ui::Make<TButton>(this, {this, 60, 112, 75, 25, "OK", "IDOK1"});
  OK->SetDefault(true);
  OK->OnClick = [this](TObject* s) { OKClick(s); };
  Cancel = ui::Make<TButton>(this, {this, 165, 112, 75, 25, "Cancel", "IDCANCEL"});
  Cancel->OnClick = [this](TObject* s) { CancelClick(s); };
  CancelButton = Cancel;
  OnActivate = [this](TObject* s) { FormActivate(s); };
}

// Clears what an earlier OK left, so the members hold a result again only after the next OK.
void TMonitorConnect::FormActivate(TObject*) {
  HostIP[0] = '\0';
  std::memset(HostPassword, 0, sizeof HostPassword);
  HostPort = 0;
  ChannelNumber = 0;
  EdtPwd->Clear();
  FillHosts();
  Texts.Load();
}

void TMonitorConnect::FillHosts() {
  CB_host->Items->Clear();
  TBookNode root = MainHostBook() ? MainHostBook()->Root() : TBookNode();
  if (root) {
    // Each child is added, with no filter or sorting, because SelectedHost takes the item index as
    // the child index; leaving one out here would select the wrong recorder.
    for (const TBookNode& host : root.Children()) CB_host->Items->Add(host.Attribute("Name"));
  }
  CB_host->SetItemIndex(CB_host->Items->Count() > 0 ? 0 : -1);
  FillChannels();
}

TBookNode TMonitorConnect::SelectedHost() const {
  TBookNode root = MainHostBook() ? MainHostBook()->Root() : TBookNode();
  const int i = CB_host->ItemIndex();
  return root && i >= 0 ? root.Child(i) : TBookNode();
}

void TMonitorConnect::FillChannels() {
  CB_channels->Items->Clear();
  TBookNode host = SelectedHost();
  if (host) {
    const int n = host.AttributeIntDef("num", 0);
    const std::vector<TBookNode> channels = host.Children();
    // The loop stops at the smaller of num and the channel nodes present: num 4 with three nodes
    // looks at three, num 2 with three nodes at two.
    for (int i = 0; i < n && i < static_cast<int>(channels.size()); ++i) {
      const TBookNode& ch = channels[static_cast<size_t>(i)];
      if (ch.AttributeIntDef("ChannelState", 0) == 1) CB_channels->Items->Add(ch.Attribute("Name"));
    }
  }
  CB_channels->SetItemIndex(CB_channels->Items->Count() > 0 ? 0 : -1);
}

void TMonitorConnect::CB_hostSelect(TObject*) { FillChannels(); }

void TMonitorConnect::OKClick(TObject*) {
  if (CB_channels->Items->Count() == 0) return;
  TBookNode host = SelectedHost();
  if (!host) return;
  const int n = host.AttributeIntDef("num", 0);
  const std::string chosen = CB_channels->Items->Get(CB_channels->ItemIndex() < 0 ? 0 : CB_channels->ItemIndex());
  if (n == 16 && chosen == ui::LoadText("ID_MONITORCONNECT_LC3")) {
    ChannelNumber = 0x80;
  } else {
    ChannelNumber = 0;
    const std::vector<TBookNode> channels = host.Children();
    // The number is the position in the book, not in the list, which leaves out disabled channels:
    // with channel 0 disabled and channel 1 enabled, the first list entry gives 1.
    for (int i = 0; i < n && i < static_cast<int>(channels.size()); ++i) {
      if (channels[static_cast<size_t>(i)].Attribute("Name") == chosen) {
        ChannelNumber = i;
        break;
      }
    }
  }
  CopyField(HostIP, sizeof HostIP, host.Attribute("IP"));
  CopyField(HostPassword, sizeof HostPassword, EdtPwd->Text());
  HostPort = host.AttributeIntDef("Port", 0);
  HostName = CB_host->ItemIndex() >= 0 ? CB_host->Items->Get(CB_host->ItemIndex()) : std::string();
  ChannelName = chosen;
  EdtPwd->Clear();
  SetModalResult(mrOk);
}

void TMonitorConnect::CancelClick(TObject*) { SetModalResult(mrCancel); }
