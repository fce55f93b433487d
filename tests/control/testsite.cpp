#include "tests/control/testsite.h"

#include <vector>

#include "tests/control/quillon_pe.h"

namespace quillon_test {
namespace {
const GUID kControlClsid = {0xa71093b6, 0x3fbe, 0x41d4, {0x95, 0x27, 0x93, 0x6a, 0xa6, 0xfb, 0xcb, 0x89}};
const GUID kEventsId = {0x8bd806c3, 0x4216, 0x43f1, {0xa0, 0x91, 0xa4, 0x37, 0x49, 0xd8, 0x20, 0x8a}};

LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
}  // namespace

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HRESULT CreateControl(REFIID iid, void** out) {
    static HMODULE module = LoadLibraryW(ControlPath().c_str());
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (get == nullptr) return E_FAIL;
    com::ComPtr<IClassFactory> factory;
    HRESULT hr = get(kControlClsid, IID_IClassFactory, factory.PutVoid());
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
VARIANT Long(long value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}
VARIANT Short(short value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I2;
    V_I2(&v) = value;
    return v;
}

STDMETHODIMP EventCounter::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kEventsId) {
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP EventCounter::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    ++fired[id];
    if (id == 1 && control) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT r;
        VariantInit(&r);
        control->Invoke(19, IID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr);
        state_at_play_over = V_I4(&r);
    }
    return S_OK;
}

Hosted::Hosted(int x, int y, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuillonTestFrame";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, L"QuillonTestFrame", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
                             height, nullptr, nullptr, wc.hInstance, nullptr);
    rect_ = {0, 0, width, height};
    if (FAILED(CreateControl(IID_IOleObject, object_.PutVoid()))) return;
    object_->SetClientSite(this);
    com::ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(object_->QueryInterface(IID_IPersistStreamInit, persist.PutVoid()))) persist->InitNew();
    object_->QueryInterface(IID_IDispatch, dispatch_.PutVoid());
    events.control = dispatch_.Get();
    com::ComPtr<IConnectionPointContainer> points;
    if (SUCCEEDED(object_->QueryInterface(IID_IConnectionPointContainer, points.PutVoid())) &&
        SUCCEEDED(points->FindConnectionPoint(kEventsId, point_.Put())))
        point_->Advise(static_cast<IDispatch*>(&events), &cookie_);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, frame_, &rect_))) return;
    com::ComPtr<IOleInPlaceObject> in_place;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, in_place.PutVoid())))
        in_place->GetWindow(&control_window_);
    Pump();
}

Hosted::~Hosted() {
    if (point_) point_->Unadvise(cookie_);
    point_ = nullptr;
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    events.control = nullptr;
    dispatch_ = nullptr;
    object_ = nullptr;
    if (frame_) DestroyWindow(frame_);
    Pump();
}

STDMETHODIMP Hosted::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        *out = static_cast<IOleClientSite*>(this);
        return S_OK;
    }
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
        *out = static_cast<IOleInPlaceSite*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

VARIANT Hosted::Call(DISPID id, std::initializer_list<VARIANT> args, HRESULT* hr) {
    std::vector<VARIANT> reversed(args.begin(), args.end());
    std::vector<VARIANT> in(reversed.rbegin(), reversed.rend());
    DISPPARAMS params{in.empty() ? nullptr : in.data(), nullptr, UINT(in.size()), 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT r = dispatch_ ? dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr)
                                : E_FAIL;
    if (hr) *hr = r;
    for (VARIANT& v : in) VariantClear(&v);
    return result;
}

long Hosted::CallLong(DISPID id, std::initializer_list<VARIANT> args) {
    VARIANT r = Call(id, args);
    const long value = V_VT(&r) == VT_I4 ? V_I4(&r) : -9999;
    VariantClear(&r);
    return value;
}

std::wstring Hosted::CallText(DISPID id, std::initializer_list<VARIANT> args) {
    VARIANT r = Call(id, args);
    std::wstring value = V_VT(&r) == VT_BSTR && V_BSTR(&r) ? V_BSTR(&r) : L"";
    if (V_VT(&r) != VT_BSTR) value = L"<not a text>";
    VariantClear(&r);
    return value;
}

}  // namespace quillon_test
