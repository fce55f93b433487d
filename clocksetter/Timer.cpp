/*
 * Runs the program from a tray menu. StartClick has LoadHostPasswords read the host book, let the
 * operator confirm the passwords and store them, then switches the timer on and begins the first
 * pass; later ticks of Horiqr go through SyncAllHosts too. hosts_ is filled at Start and reused by
 * the ticks, so a recorder added to the book counts from the next Start. passFromStart_ tells
 * ShowBadPort whether a faulty port stops the timer as well.
 */
#include "clocksetter/Timer.h"

#include <stdexcept>

#include "clocksetter/Hostbook.h"
#include "clocksetter/Settime.h"
#include "clocksetter/Setcirclemonitorpwd.h"
#include "clocksetter/clockcore.h"
#include "recorder/hostbook/bookdoc.h"
#include "ui/dialogs.h"
#include "ui/make.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* owner) : TForm(owner, "THoriqForm") {
  SetBorderStyle(bsSingle);
  SetPosition(poScreenCenter);
  SetClientSize(260, 60);
  SetCaption("Horiq");
  {
    // A host book that does not load ends the start-up.
    TBookDocument probe;
    if (!probe.LoadFromFile(horiq::HostBookPath()) || !probe.DocumentElement()) {
      throw std::runtime_error("Cannot load " + horiq::HostBookPath());
    }
    horiq::TellRescue(probe);
  }
  ImageList = new TImageList(this);
  ImageList->AddIcon(LoadIconA(nullptr, IDI_APPLICATION));
  PopupMenu = new TPopupMenu(this);
  Start = ui::MakeItem(this, PopupMenu->Items, "Start", "IDS_POPMENU_START");
  TimeSet = ui::MakeItem(this, PopupMenu->Items, "Time setting", "IDS_POPMENU_TIMESET");
  GetOut = ui::MakeItem(this, PopupMenu->Items, "Exit", "IDS_POPMENU_GETOUT");
  TrayIcon = new TTrayIcon(this);
  TrayIcon->SetIcons(ImageList);
  TrayIcon->SetHint("Clock synchronisation of the recorders");
  // Either button opens the menu.
  TrayIcon->OnClick = [this](TObject*) {
    POINT p{};
    GetCursorPos(&p);
    // A menu popped up from the notification area closes on a click elsewhere only when its window
    // is in the foreground.
    SetForegroundWindow(Handle());
    PopupMenu->Popup(p.x, p.y);
  };
  TrayIcon->OnRightClick = TrayIcon->OnClick;
  TrayIcon->SetVisible(true);
  Horiqr = new TTimer(this);
  Horiqr->Name = "Horiqr";
  Horiqr->SetEnabled(false);
  Horiqr->OnTimer = [this](TObject* s) { HoriqrTimer(s); };
  RemoteHost = new TClockPass(this);
  RemoteHost->Text = [](const std::string& id) { return ui::LoadText(id); };
  RemoteHost->ShowRefusal = [](const std::string& message) { ui::ShowBox(ui::BoxKind::Error, message); };
  RemoteHost->ShowLogFailure = [] {
    ui::ShowBoxById(ui::BoxKind::Error, "IDM_M77", MB_OK, "LocalLog.ini cannot be created.");
  };
  RemoteHost->ShowBadPort = [this](const std::string& port) {
    // The pass Start began ends here, and so does the timer.
    if (passFromStart_) {
      // Only for a pass from Start: one begun by a tick leaves the timer on and the item checked,
      // so the next pass meets the port again.
      Horiqr->SetEnabled(false);
      Start->SetChecked(false);
      started_ = false;
    }
    Application->ShowException(std::runtime_error("'" + port + "' is not a valid integer value"));
  };

  Texts.Caption(this, "IDS_FORM1_CAPTION");
  Texts.AfterLoad = [this] { TrayIcon->SetHint(ui::LoadTextOr("IDS_TRAYICON_HINT", TrayIcon->Hint())); };
  Start->OnClick = [this](TObject* s) { StartClick(s); };
  TimeSet->OnClick = [this](TObject* s) { TimeSetClick(s); };
  GetOut->OnClick = [this](TObject* s) { GetOutClick(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // A language change reaches the interval dialog too.
  SetMessageHandler(WM_LANGUAGE_CHANGED, [](TMessage& m) {
    // Form1 is created before TimeSetForm, so a change may come while the pointer is still null.
    if (TimeSetForm) TimeSetForm->Texts.Load();
    (void)m;
    return false;
  });
}

void TForm1::FormActivate(TObject*) {
  Texts.Load();
  if (!inTray_) {
    // The first activation sends the form to the notification area.
    inTray_ = true;
    Hide();
  }
}

void TForm1::StartClick(TObject*) {
  // The item is a switch whose check mark is the state: checked, a click stops the timer and the
  // pass; unchecked, it is set only once the passwords are confirmed and stored.
  if (Start->Checked()) {
    Horiqr->SetEnabled(false);
    RemoteHost->Abandon();
    Start->SetChecked(false);
    return;
  }
  if (!LoadHostPasswords()) {
    Start->SetChecked(false);
    return;
  }
  // On before the pass: a host whose port is no number switches both off.
  Horiqr->SetEnabled(true);
  Start->SetChecked(true);
  passFromStart_ = true;
  SyncAllHosts();
}

void TForm1::TimeSetClick(TObject*) { TimeSetForm->ShowModal(); }

void TForm1::GetOutClick(TObject*) {
  RemoteHost->Abandon();
  Horiqr->SetEnabled(false);
  Application->Terminate();
}

void TForm1::HoriqrTimer(TObject*) {
  // A tick during the pass from Start must leave the mark, as ShowBadPort may still need it. With
  // no pass running, the one begun here belongs to the timer.
  if (!RemoteHost->Running()) passFromStart_ = false;
  SyncAllHosts();
}

bool TForm1::LoadHostPasswords() {
  started_ = false;
  std::string why;
  if (!horiq::ReadHosts(&hosts_, &why)) {
    horiq::ShowHostBookError(why, "IDM_HOSTBOOK_NOT_STARTED");
    return false;
  }
  TFmSetCircleMonitorPwd* grid = new TFmSetCircleMonitorPwd(this, &hosts_);
  const bool confirmed = grid->ShowModal() == mrOk;
  delete grid;
  if (!confirmed) return false;
  // Only the rows the grid showed are stored: of 120 hosts the first 100. The other 20 stay as
  // they are in the book but are still handed to the pass.
  const size_t listed = hosts_.size() < size_t(TFmSetCircleMonitorPwd::kMaxHosts) ? hosts_.size()
                                                                                   : size_t(TFmSetCircleMonitorPwd::kMaxHosts);
  if (!horiq::WritePasswords(std::vector<ClockHost>(hosts_.begin(), hosts_.begin() + long(listed)), &why)) {
    horiq::ShowHostBookError(why, "IDM_HOSTBOOK_PASSWORDS_UNSAVED");
    return false;
  }
  started_ = true;
  return true;
}

void TForm1::SyncAllHosts() {
  // A tick while a pass still runs (a refusal box open) is skipped.
  if (RemoteHost->Running()) return;
  // Read anew for each pass that begins, so an interval chosen in TimeSetForm counts from the next
  // pass: code 2 gives 7200000 ms. An unreadable book gives code 0, 30 minutes.
  Horiqr->SetInterval(horiq::IntervalMs(horiq::ReadIntervalCode()));
  RemoteHost->Start(hosts_);
}
