// A small container for the control in a test: a top-level window, a client
// and in-place site, an event sink that counts, and calls by member id.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <map>
#include <string>

#include "com/comptr.h"

namespace quillon_test {

class EventCounter : public IDispatch {
public:
    std::map<DISPID, int> fired;
    IDispatch* control = nullptr;  // not owned
    long state_at_play_over = -2;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
};

// One control hosted in a window of its own.
class Hosted : public IOleClientSite, public IOleInPlaceSite {
public:
    // Creates the control from the module beside the test, places it at
    // (x, y) with the given size and activates it in place.
    Hosted(int x, int y, int width, int height);
    ~Hosted();
    bool Ok() const { return control_window_ != nullptr; }
    HWND window() const { return control_window_; }
    HWND frame() const { return frame_; }
    IDispatch* dispatch() const { return dispatch_.Get(); }
    EventCounter events;

    // Calls by member id; arguments in their order.
    VARIANT Call(DISPID id, std::initializer_list<VARIANT> args = {}, HRESULT* hr = nullptr);
    long CallLong(DISPID id, std::initializer_list<VARIANT> args = {});
    std::wstring CallText(DISPID id, std::initializer_list<VARIANT> args = {});

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // IOleClientSite
    STDMETHODIMP SaveObject() override { return S_OK; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** c) override {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* w) override {
        *w = frame_;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT pos, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO) override {
        *f = nullptr;
        *d = nullptr;
        *pos = rect_;
        *clip = rect_;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

private:
    HWND frame_ = nullptr;
    HWND control_window_ = nullptr;
    RECT rect_{};
    com::ComPtr<IOleObject> object_;
    com::ComPtr<IDispatch> dispatch_;
    com::ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

// The control's class object from the module beside the test (no registry).
HRESULT CreateControl(REFIID iid, void** out);
VARIANT Text(const std::wstring& text);  // a BSTR the call frees
VARIANT Long(long value);
VARIANT Short(short value);
// Pumps this thread's messages.
void Pump();

}  // namespace quillon_test
