// A form's home for an ActiveX control: the control is created by its class
// id, activated in place in a window of this component, given the ambient
// properties a container owes it, and its events arrive through OnEvent.
#pragma once
#include "ui/win.h"
// After windows.h.
#include <ocidl.h>
#include <olectl.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include "com/comptr.h"
#include "ui/control.h"

// The control could not be created (not registered, refused): carries the
// HRESULT as the platform's OLE error does.
class EOleSysError : public std::runtime_error {
 public:
  EOleSysError(const std::string& what, HRESULT hr) : std::runtime_error(what), ErrorCode(hr) {}
  HRESULT ErrorCode;
};

namespace ui {
class OleSite;
}

class TOleControl : public TControl {
 public:
  // Creates the control object at once (throws EOleSysError when it cannot);
  // events come from the connection point of `events` (IID_NULL: none).
  TOleControl(TComponent* owner, const CLSID& clsid, const IID& events);
  ~TOleControl() override;

  // Calls a method by member id with its arguments in order; the result is
  // the method's (VT_EMPTY when the call failed, hr tells why).
  VARIANT InvokeMethod(DISPID id, std::initializer_list<VARIANT> args = {}, HRESULT* hr = nullptr);
  long InvokeLong(DISPID id, std::initializer_list<VARIANT> args = {});
  // A whole-number result of any width, as byte counts past a long's come; -1 when there is none.
  int64_t InvokeInt64(DISPID id, std::initializer_list<VARIANT> args = {});
  std::string InvokeText(DISPID id, std::initializer_list<VARIANT> args = {});
  IDispatch* ControlDispatch() const { return dispatch_.Get(); }
  IOleObject* OleObject() const { return object_.Get(); }
  // The window the control made for itself (null before activation).
  HWND ControlWindow() const { return controlWindow_; }

  // Every event of the source interface: its member id and arguments.
  std::function<void(DISPID, DISPPARAMS*)> OnEvent;

  // Argument makers; a text is passed as a BSTR in the system code page.
  static VARIANT Arg(long v);
  static VARIANT ArgShort(short v);
  static VARIANT Arg(const std::string& text);

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  void HandleDestroying() override;

 private:
  friend class ui::OleSite;
  void PlaceControl();
  void Deactivate();

  bool oleInitialized_ = false;
  std::unique_ptr<ui::OleSite> site_;
  com::ComPtr<IOleObject> object_;
  com::ComPtr<IDispatch> dispatch_;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  HWND controlWindow_ = nullptr;
  bool active_ = false;
};
