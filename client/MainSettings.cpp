// Korvex's own settings from the local menu, the operator's program and the
// idle disconnect.
#include "client/F_disconnect_time.h"
#include "client/Livesession.h"
#include "client/Localsettings.h"
#include "client/Localversion.h"
#include "client/Main.h"
#include "client/Setosd.h"
#include "client/Testseams.h"
#include "client/Videoformat.h"
#include "client/Wall.h"
#include "outside/mouse/mouse.h"
#include "ui/dialogs.h"

namespace {

// Connects the settings menu items to their handlers, shows each settings dialog modally, and
// starts a program whose path is stored under HostBookRoot. BindSettingsHandlers ties the controls
// to the methods below it, and both program handlers pick a file through the same chooser. The
// idle disconnect compares mouse activity on each timer tick and closes the live windows once the
// count reaches DisconnectTicks.
template <class Dialog>
void ShowSettingsDialog(TMainForm* owner) {
  auto* dialog = new Dialog(owner);
  dialog->ShowModal();
  delete dialog;
}

// A shell result above 32 means the program started. The shell's own box
// stays away: the operator is told once, by the program's text.
bool ShellOpen(HWND owner, const std::string& path) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpVerb = "open";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&info);
  return reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
}

// False means the dialog was cancelled, and chosen is then left as it was.
bool ChooseProgram(TMainForm* owner, std::string& chosen) {
  TOpenDialog dialog(owner);
  dialog.Title = ui::LoadText("ID_THIRDSOFT_C");
  dialog.Filter = "Execute files (*.exe)|*.EXE";
  if (!dialog.Execute()) return false;
  chosen = dialog.FileName;
  return true;
}

}  // namespace

void TMainForm::BindSettingsHandlers() {
  DisconnectTime->OnClick = [this](TObject* s) { DisconnectTimeClick(s); };
  OSDSet->OnClick = [this](TObject* s) { OSDSetClick(s); };
  VideoFormat->OnClick = [this](TObject* s) { VideoFormatClick(s); };
  LocalVersion->OnClick = [this](TObject* s) { LocalVersionClick(s); };
  SetThirdSoft->OnClick = [this](TObject* s) { SetThirdSoftClick(s); };
  ThirdSoft->OnClick = [this](TObject* s) { ThirdSoftClick(s); };
  Tdisconnect->OnTimer = [this](TObject* s) { TdisconnectTimer(s); };
  // The interval is changed with the timer off and its former state put back, so binding neither
  // starts nor stops the idle count.
  const bool enabled = Tdisconnect->Enabled();
  Tdisconnect->SetEnabled(false);
  Tdisconnect->SetInterval(SeamMilliseconds("KX_IDLE_TICK_MS", 30000));
  Tdisconnect->SetEnabled(enabled);
}

void TMainForm::DisconnectTimeClick(TObject*) { ShowSettingsDialog<TDisconnectTimeForm>(this); }
void TMainForm::OSDSetClick(TObject*) { ShowSettingsDialog<TOSDSetForm>(this); }
void TMainForm::VideoFormatClick(TObject*) { ShowSettingsDialog<TVideoFormatForm>(this); }
void TMainForm::LocalVersionClick(TObject*) { ShowSettingsDialog<TLocalVersionFM>(this); }

// The stored path is tried first; an empty or failing one leads to the file dialog. A cancelled
// dialog ends without a message.
void TMainForm::ThirdSoftClick(TObject*) {
  const std::string path = SettingText(HostBookRoot, "ThirdSoft");
  if (!path.empty() && ShellOpen(Handle(), path)) return;
  std::string chosen;
  if (!ChooseProgram(this, chosen)) return;
  if (!chosen.empty() && ShellOpen(Handle(), chosen)) {
    // Stored only once it has started, so a choice that fails doesn't replace the old path.
    StoreSetting(HostBookRoot, "ThirdSoft", chosen);
    return;
  }
  ui::ShowBoxById(ui::BoxKind::Error, "IDM_M121");
}

void TMainForm::SetThirdSoftClick(TObject*) {
  std::string chosen;
  if (ChooseProgram(this, chosen)) StoreSetting(HostBookRoot, "ThirdSoft", chosen);
}

void TMainForm::ResetIdleCount(bool startTimer) {
  LastMouseActivity = GetMouseActivity();
  if (startTimer && DisconnectTicks != 0) Tdisconnect->SetEnabled(true);
}

// Counts ticks without mouse activity. With a 30000 ms tick and a limit of 4, the fourth unmoved
// tick in a row, after about two minutes, ends the session.
void TMainForm::TdisconnectTimer(TObject*) {
  const int v = GetMouseActivity();
  if (v == LastMouseActivity) {
    ++IdleTicks;
  } else {
    LastMouseActivity = v;
    IdleTicks = 0;
  }
  // At or past the limit: a limit lowered below the ticks already counted
  // must not leave the session open until the mouse moves.
  if (DisconnectTicks <= 0 || IdleTicks < DisconnectTicks) return;
  IdleTicks = 0;
  // Stopped before the disconnects and the box, so no further tick counts while the box waits for
  // an answer.
  Tdisconnect->SetEnabled(false);
  for (int w = 0; w < kWindowSlots; ++w) {
    const _CHANNEL_INFO* c = GetChannelInfo(w);
    if (c && Wall().StateOf(w) == TWallState::Live) DisconnectWindow(w);
  }
  if (AdminConnected) LogOutAdministrator();
  ui::ShowBoxById(ui::BoxKind::Information, "IDM_M17");
}
