// The control on a form as a host program has it: ui's container creates
// it by its class id (the class object of the module beside the test stands
// in for the registry), events are counted, calls go by member id.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <initializer_list>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TForm;
class TOleControl;

namespace quillon_test {

// What the control fired.
struct Events {
    std::map<DISPID, int> fired;
    long state_at_play_over = -2;  // GetState asked from within PlayOver
};

// One control filling a borderless form of its own.
class Hosted {
public:
    // Places the form at (x, y) with the given size; the control is active
    // in place when Ok().
    Hosted(int x, int y, int width, int height);
    ~Hosted();
    Hosted(const Hosted&) = delete;
    Hosted& operator=(const Hosted&) = delete;
    bool Ok() const { return window() != nullptr; }
    HWND window() const;  // the control's own window
    HWND frame() const;   // the form
    IDispatch* dispatch() const;
    Events events;

    // Calls by member id; arguments in their order. CallLong gives -9999
    // when the result is not a long, so that a failed call is no -1.
    VARIANT Call(DISPID id, std::initializer_list<VARIANT> args = {}, HRESULT* hr = nullptr);
    long CallLong(DISPID id, std::initializer_list<VARIANT> args = {});
    std::wstring CallText(DISPID id, std::initializer_list<VARIANT> args = {});
    // A whole-number result of any width (byte counts past a long's); -1 when none.
    int64_t CallCount(DISPID id, std::initializer_list<VARIANT> args = {});

private:
    DWORD class_cookie_ = 0;
    std::unique_ptr<TForm> form_;
    TOleControl* control_ = nullptr;  // owned by the form
};

// A class object of the module beside the test (no registry), and a control
// made by it.
HRESULT ClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT CreateControl(REFIID iid, void** out);
VARIANT Text(const std::wstring& text);  // a BSTR the call frees
VARIANT Long(long value);
VARIANT Short(short value);
// Pumps this thread's messages.
void Pump();

}  // namespace quillon_test
