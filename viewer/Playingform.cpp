/*
 * Puts the player control over the whole client area of a sizeable window and passes its events
 * on. The end of play and a cut clip go to the panel through the global PanelForm, which must
 * therefore exist before either event arrives. A double click goes back to the control as a
 * request for full screen.
 */
#include "viewer/Playingform.h"

#include "viewer/Panel.h"

TPlayForm* PlayForm = nullptr;
std::string g_strPlay, g_strPause, g_strStop, g_strStep, g_strRecorder, g_strOk;

TPlayForm::TPlayForm(TComponent* owner) : TForm(owner, "TPlayForm") {
  SetBorderStyle(bsSizeable);
  SetColor(clBtnFace);
  SetClientSize(344, 261);
  SetCaption("Brenviker");
  Quillon1 = new TQuillon(this);
  Quillon1->Name = "Quillon1";
  Quillon1->SetParent(this);
  Quillon1->SetAlign(alClient);
  Quillon1->OnPlayOver = [this](TObject* s) { Quillon1PlayOver(s); };
  Quillon1->OnRecordCut = [](TObject*) { PanelForm->ClipCut(); };
  Quillon1->OnDblClick = [this](TObject* s) { Quillon1DblClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TPlayForm::GetCreateParams(CreateParams& p) {
  TForm::GetCreateParams(p);
  // A top-level window of its own: not owned by the panel.
  p.exStyle |= WS_EX_APPWINDOW;
}

void TPlayForm::FormShow(TObject*) {
  // Without a text section the strings keep what they held, which is empty before the first
  // successful load.
  if (!ui::OpenTextSection()) return;
  g_strPlay = ui::LoadText("IDD_CONTROL_PLAY");
  g_strPause = ui::LoadText("IDD_CONTROL_PAUSE");
  g_strStop = ui::LoadText("IDD_CONTROL_STOP");
  g_strStep = ui::LoadText("IDD_CONTROL_STEP");
  g_strRecorder = ui::LoadText("IDD_CONTROL_RECORDER");
  g_strOk = ui::LoadText("IDOK");
}

void TPlayForm::FormResize(TObject*) { Quillon1->_Resize(); }

void TPlayForm::EnterFullScreen() { Quillon1->FullScreen(1); }

void TPlayForm::Quillon1DblClick(TObject*) { EnterFullScreen(); }

void TPlayForm::Quillon1PlayOver(TObject*) {
  PanelForm->SecondLabel->SetCaption("");
  // A clip still recording is finished here, because the stream that feeds it has ended.
  if (PanelForm->Recording()) PanelForm->FinishClip();
  PanelForm->StopButton->SetEnabled(false);
  PanelForm->PlayButton->SetEnabled(false);
}

void TPlayForm::FormClose(TObject*, TCloseAction& Action) {
  Action = caHide;
  // An enabled Play button is taken to mean that nothing is running, so the window just hides.
  // Otherwise the control is paused and the panel follows.
  if (PanelForm->PlayButton->Enabled()) return;
  Quillon1->Pause();
  PanelForm->SetState(brenviker::PanelState::kPaused);
}
