/*
 * Loads the control's module once by its path and takes class objects straight from its
 * DllGetClassObject, so no registry entry is needed. Hosted registers that class object with COM
 * for the process and only then lets the container create the control by class id on a form of its
 * own. Calls go through the container by member id, and the typed helpers turn the returned
 * VARIANT into a plain value and clear it.
 */
#include "tests/control/testsite.h"

#include <exception>

#include "com/comptr.h"
#include "tests/control/quillon_pe.h"
#include "ui/olecontainer.h"
#include "ui/ui.h"

namespace quillon_test {
namespace {
const GUID kControlClsid = {0xa71093b6, 0x3fbe, 0x41d4, {0x95, 0x27, 0x93, 0x6a, 0xa6, 0xfb, 0xcb, 0x89}};
const GUID kEventsId = {0x8bd806c3, 0x4216, 0x43f1, {0xa0, 0x91, 0xa4, 0x37, 0x49, 0xd8, 0x20, 0x8a}};
constexpr DISPID kGetState = 19;
constexpr DISPID kPlayOver = 1;

long LongOf(VARIANT& r) {
    const long value = V_VT(&r) == VT_I4 ? V_I4(&r) : -9999;
    VariantClear(&r);
    return value;
}
}  // namespace

HRESULT ClassObject(REFCLSID clsid, REFIID iid, void** out) {
    static HMODULE module = LoadLibraryW(ControlPath().c_str());
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (get == nullptr) return E_FAIL;
    return get(clsid, iid, out);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HRESULT CreateControl(REFIID iid, void** out) {
    com::ComPtr<IClassFactory> factory;
    const HRESULT hr = ClassObject(kControlClsid, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, iid, out);
}

VARIANT Text(const std::wstring& text) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(text.c_str());
    return v;
}
VARIANT Long(long value) { return TOleControl::Arg(value); }
VARIANT Short(short value) { return TOleControl::ArgShort(value); }

Hosted::Hosted(int x, int y, int width, int height) {
    com::ComPtr<IUnknown> factory;
    // The cookie stays 0 when no class object can be had, and the destructor then revokes nothing.
    if (SUCCEEDED(ClassObject(kControlClsid, IID_IUnknown, factory.PutVoid())))
        CoRegisterClassObject(kControlClsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &class_cookie_);
    form_ = std::make_unique<TForm>(nullptr, "QuillonTestFrame");
    form_->SetBorderStyle(bsNone);
    form_->SetColor(clBlack);
    form_->SetBounds(x, y, width, height);
    try {
        control_ = new TOleControl(form_.get(), kControlClsid, kEventsId);
    } catch (const std::exception&) {
        // control_ stays null, so Ok() is false, the calls give their fallback values and the form
        // is not shown.
        return;
    }
    control_->OnEvent = [this](DISPID id, DISPPARAMS*) {
        ++events.fired[id];
        // Asks for the state from inside the event, while the control is still firing it.
        if (id == kPlayOver) events.state_at_play_over = CallLong(kGetState);
    };
    control_->SetParent(form_.get());
    control_->SetBounds(0, 0, width, height);
    form_->Show();
    Pump();
}

Hosted::~Hosted() {
    // The form owns the control, so both go before the class object is revoked. The last pump
    // handles messages still queued after that.
    form_.reset();
    if (class_cookie_ != 0) CoRevokeClassObject(class_cookie_);
    Pump();
}

HWND Hosted::window() const { return control_ ? control_->ControlWindow() : nullptr; }
HWND Hosted::frame() const { return form_->Handle(); }
IDispatch* Hosted::dispatch() const { return control_ ? control_->ControlDispatch() : nullptr; }

VARIANT Hosted::Call(DISPID id, std::initializer_list<VARIANT> args, HRESULT* hr) {
    if (control_ == nullptr) {
        if (hr) *hr = E_FAIL;
        // The arguments are freed here as well, because a Text() string belongs to the call even
        // without a control.
        for (VARIANT v : args) VariantClear(&v);
        VARIANT empty;
        VariantInit(&empty);
        return empty;
    }
    return control_->InvokeMethod(id, args, hr);
}

long Hosted::CallLong(DISPID id, std::initializer_list<VARIANT> args) {
    VARIANT r = Call(id, args);
    return LongOf(r);
}

int64_t Hosted::CallCount(DISPID id, std::initializer_list<VARIANT> args) {
    if (control_ == nullptr) {
        for (VARIANT v : args) VariantClear(&v);
        return -1;
    }
    return control_->InvokeInt64(id, args);
}

std::wstring Hosted::CallText(DISPID id, std::initializer_list<VARIANT> args) {
    VARIANT r = Call(id, args);
    // A null BSTR counts as an empty text. Any other type gives a marker, so a failed call is not
    // taken for an empty text.
    std::wstring value = V_VT(&r) == VT_BSTR && V_BSTR(&r) ? V_BSTR(&r) : L"";
    if (V_VT(&r) != VT_BSTR) value = L"<not a text>";
    VariantClear(&r);
    return value;
}

}  // namespace quillon_test
