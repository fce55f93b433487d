// The application object: message loop, main form, exceptions, thread hand-off.
#pragma once
#include <exception>
#include <functional>
#include <string>

#include "ui/classes.h"

class TForm;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Loads the common controls and creates the hidden window that carries
  // timers and calls from other threads. Call first, on the GUI thread
  // (the first form calls it too).
  void Initialize();
  std::string Title;
  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  void CreateForm(T*& ref) {
    ref = new T(this);
    if (!mainForm_) mainForm_ = ref;
  }
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* f) { mainForm_ = f; }
  bool ShowMainForm = true;

  // Shows the main form and runs the message loop until Terminate; then frees
  // the forms the application owns.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every waiting message and returns.
  void ProcessMessages();
  // Waits for one message and handles it; false once the loop must end.
  bool HandleMessage();
  void Minimize();
  void Restore();

  // Whether the caller runs on the thread of the program's windows.
  bool InGuiThread() const { return guiThread_ != 0 && GetCurrentThreadId() == guiThread_; }
  // The box that shows an exception that escaped an event handler.
  void ShowException(const std::exception& e);
  // Called for an exception that escaped an event handler; shows it unless set.
  std::function<void(const std::exception&)> OnException;

  // Runs fn on the GUI thread: Synchronize waits until it has run, Queue returns at once.
  void Synchronize(const std::function<void()>& fn);
  void Queue(std::function<void()> fn);

  // The hidden window of the application (message-only).
  HWND Handle();
  std::string ExeName() const;

 private:
  bool ProcessMessage(MSG& msg);
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool initialized_ = false;
  HWND utility_ = nullptr;
  DWORD guiThread_ = 0;
};

extern TApplication* Application;

namespace ui {
// Frees the forms the application still owns when it goes out of scope: made
// first in WinMain, it frees them before WinMain returns however the program
// ends (an early return, an exception before Run). Left to the application
// object, they would go at static destruction, after the tables they use.
class ApplicationScope {
 public:
  ApplicationScope() = default;
  ~ApplicationScope();
  ApplicationScope(const ApplicationScope&) = delete;
  ApplicationScope& operator=(const ApplicationScope&) = delete;
};

// Used by the layer itself.
void HandleEventException();
void PostRelease(TForm* form);
void FormDestroyed(TForm* form);
bool IsLiveForm(TForm* form);
}  // namespace ui
