// The video window: hosts the player control and turns its events and its
// own closing into changes of the panel.
#pragma once
#include <string>

#include "ui/ui.h"
#include "viewer/QuillonLib.h"

class TPlayForm : public TForm {
 public:
  explicit TPlayForm(TComponent* owner);
  TQuillon* Quillon1;

  void FormShow(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Quillon1PlayOver(TObject* Sender);
  void Quillon1DblClick(TObject* Sender);
  void EnterFullScreen();

 protected:
  void GetCreateParams(CreateParams& p) override;
};
extern TPlayForm* PlayForm;

// The unit's texts, fetched when the window is first shown.
extern std::string g_strPlay, g_strPause, g_strStop, g_strStep, g_strRecorder, g_strOk;
