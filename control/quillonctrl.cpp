/*
 * Turns the COM calls of a host into playback commands and the engine's messages into events.
 * Script calls come in through Invoke, which converts arguments, checks the paths and addresses a
 * caller names, and forwards to the playback core. Playing needs the control window, which
 * in-place activation creates and deactivation destroys; its message handler starts and ends the
 * engine with it, and closes the file when the data runs out. The window handle and the open flag
 * are the state that ties these paths together, and closing must come before the window goes.
 */
#include "control/quillonctrl.h"

#include <commdlg.h>
#include <exdisp.h>
#include <shlobj.h>
#include <shlguid.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "control/core/pathcheck.h"
#include "control/module.h"
#include "control/quillon_ids.h"
#include "media/brenvik/brenvik.h"

namespace quillon {
namespace {

constexpr wchar_t kWindowClass[] = L"QuillonCtrlWindow";
constexpr OLE_COLOR kDefaultBackColor = 0x80000000 | COLOR_WINDOW;

// Converts to the ANSI code page, which the core's paths and texts use. The length counts the NUL,
// so "abc" measures 4 and the result is cut back to 3. Null, empty and failed input all give an
// empty string.
std::string Narrow(const wchar_t* text) {
    if (text == nullptr) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

// The reverse of Narrow, with the same cut of the counted NUL.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    out.resize(size_t(n - 1));
    return out;
}

// The 48 bytes at an address a caller named are committed memory with one of
// these protections throughout.
bool RangeAllows(uintptr_t address, size_t size, DWORD protections) {
    if (address == 0) return false;
    uintptr_t at = address;
    const uintptr_t end = address + size;
    // Walks region by region, since the range may cross into memory with another protection. For
    // 48 bytes at 0x10FF0 the end is 0x11020; if the first region stops at 0x11000, a second query
    // from there checks the other 32 bytes.
    while (at < end) {
        MEMORY_BASIC_INFORMATION m;
        if (VirtualQuery(reinterpret_cast<void*>(at), &m, sizeof m) == 0) return false;
        // Guard pages are refused even with a fitting base protection, because touching one raises
        // an exception.
        if (m.State != MEM_COMMIT || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (m.Protect & protections) == 0)
            return false;
        at = reinterpret_cast<uintptr_t>(m.BaseAddress) + m.RegionSize;
    }
    return true;
}
// Copy-on-write pages count as writable: a write simply gives the process its own copy.
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kReadable = kWritable | PAGE_READONLY | PAGE_EXECUTE_READ;

// CreateWindowExW passes the control's pointer, which WM_NCCREATE stores in the window. Messages
// that come before it find no pointer and get the default handling.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* control = reinterpret_cast<QuillonCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (control != nullptr) return control->WindowMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterWindowClass() {
    WNDCLASSW wc{};
    // The class stays registered after a window is gone, so later activations find it and return
    // here.
    if (GetClassInfoW(ModuleInstance(), kWindowClass, &wc)) return;
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, from which the double-click event is
    // fired.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ControlWindowProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

// Reads the value without looking at its type, so the VARIANT must already have been converted to
// VT_I4.
long Long(const VARIANT& v) { return V_I4(&v); }

}  // namespace

// ---- events ----

STDMETHODIMP EventPoint::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
// The connection point is a part of the control and has no count of its own; a reference to it
// keeps the whole control alive.
STDMETHODIMP_(ULONG) EventPoint::AddRef() { return static_cast<IDispatch*>(owner_)->AddRef(); }
STDMETHODIMP_(ULONG) EventPoint::Release() { return static_cast<IDispatch*>(owner_)->Release(); }
STDMETHODIMP EventPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) return E_POINTER;
    *iid = kEventsId;
    return S_OK;
}
STDMETHODIMP EventPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<IConnectionPointContainer*>(owner_);
    (*out)->AddRef();
    return S_OK;
}
STDMETHODIMP EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    com::ComPtr<IDispatch> dispatch;
    // The event interface is tried first, then plain IDispatch, because a script host's sink may
    // answer only to the latter. Fire needs nothing beyond IDispatch::Invoke.
    if (FAILED(sink->QueryInterface(kEventsId, dispatch.PutVoid())) &&
        FAILED(sink->QueryInterface(IID_IDispatch, dispatch.PutVoid())))
        return CONNECT_E_CANNOTCONNECT;
    // A cookie is the sink's position plus 1, so the third sink gets 3 and 0 is never valid. Slots
    // are not reused.
    sinks_.push_back(dispatch);
    *cookie = DWORD(sinks_.size());
    return S_OK;
}
STDMETHODIMP EventPoint::Unadvise(DWORD cookie) {
    if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
    // The slot is emptied, not erased: erasing would shift the later sinks and make their cookies
    // point at the wrong one.
    sinks_[cookie - 1] = nullptr;
    return S_OK;
}
STDMETHODIMP EventPoint::EnumConnections(IEnumConnections** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
void EventPoint::Fire(DISPID id) {
    // A sink may unadvise from inside the event: walk a copy.
    const std::vector<com::ComPtr<IDispatch>> sinks = sinks_;
    for (const auto& sink : sinks) {
        if (!sink) continue;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // The result is ignored, so a failing sink does not keep the event from the others. The
        // copied list also holds a reference to each sink during its call.
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    }
}

// ---- the control ----

QuillonCtrl::QuillonCtrl() : playback_(&port_), back_color_(kDefaultBackColor), events_(this) {
    ObjectCreated();
    // Without the type library this stays null. Name lookup and GetTypeInfo then fail, but Invoke
    // by member id still works, as CallMember does not use it.
    dispatch_info_ = com::ComPtr<ITypeInfo>::Adopt(LoadTypeInfo(kDispatchId));
}

QuillonCtrl::~QuillonCtrl() {
    // Must run while the object is still whole: DestroyWindow calls WindowMessage with WM_DESTROY
    // before it returns, and that uses the playback core and the port.
    DestroyControlWindow();
    ObjectDestroyed();
}

STDMETHODIMP QuillonCtrl::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Each interface is a different base class, so each cast may give a different address.
    // IUnknown must always answer with the same one, here the IDispatch base, because COM compares
    // those pointers to tell objects apart.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kDispatchId)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IOleObject)
        *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
        *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IOleControl)
        *out = static_cast<IOleControl*>(this);
    else if (iid == IID_IViewObject || iid == IID_IViewObject2)
        *out = static_cast<IViewObject2*>(this);
    else if (iid == IID_IPersist || iid == IID_IPersistStreamInit)
        *out = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IPersistPropertyBag)
        *out = static_cast<IPersistPropertyBag*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
        *out = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_ISpecifyPropertyPages)
        *out = static_cast<ISpecifyPropertyPages*>(this);
    else if (iid == IID_IObjectSafety)
        *out = static_cast<IObjectSafety*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) QuillonCtrl::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) QuillonCtrl::Release() {
    // The count is kept in a local because refs_ is gone after the delete.
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
}

STDMETHODIMP QuillonCtrl::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = dispatch_info_ ? 1 : 0;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (!dispatch_info_) return E_FAIL;
    *info = dispatch_info_.Get();
    (*info)->AddRef();
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!dispatch_info_) return E_FAIL;
    return DispGetIDsOfNames(dispatch_info_.Get(), names, count, ids);
}

STDMETHODIMP QuillonCtrl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO*, UINT* arg_error) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (params == nullptr) params = &none;
    AddRef();  // a method may end in an event whose sink releases the control
    const HRESULT hr = CallMember(id, flags, params, result, arg_error);
    Release();
    return hr;
}

// Picks the member by id, converts its arguments and writes the answer to *result. The HRESULT
// reports only a bad call, such as an unknown id or an argument that does not convert. A command
// that fails in itself still returns S_OK, with its failure value, mostly -1, in the result.
HRESULT QuillonCtrl::CallMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* arg_error) {
    VARIANT a{}, b{};
    VariantInit(&a);
    VariantInit(&b);
    // Frees the converted arguments, strings above all, on every return path below, including a
    // failed conversion of the second one.
    struct Clear {
        VARIANT* v[2];
        ~Clear() {
            VariantClear(v[0]);
            VariantClear(v[1]);
        }
    } clear{{&a, &b}};
    auto arg = [&](UINT position, VARTYPE type, VARIANT* to) {
        // Positions count from the left, although DISPPARAMS stores the arguments in reverse. The
        // value is converted as well, so a script may pass "5" where a long is wanted.
        return DispGetParam(params, position, type, to, arg_error);
    };
    auto text = [&](const VARIANT& v) { return Narrow(V_BSTR(&v)); };
    auto put_long = [&](long value) {
        // A caller that drops the return value passes null here, and the command must run all the
        // same.
        if (result) {
            VariantInit(result);
            V_VT(result) = VT_I4;
            V_I4(result) = value;
        }
        return S_OK;
    };
    // A byte count past a long's range comes as a double, which holds it
    // exactly and which scripts read; the rest stay longs.
    auto put_count = [&](int64_t value) {
        // A position of 3000000000 is above 2147483647 and so goes out as a double.
        if (value >= INT32_MIN && value <= INT32_MAX) return put_long(long(value));
        if (result) {
            VariantInit(result);
            V_VT(result) = VT_R8;
            V_R8(result) = double(value);
        }
        return S_OK;
    };
    std::string path;
    auto put_text = [&](const std::wstring& value) {
        if (result) {
            VariantInit(result);
            V_VT(result) = VT_BSTR;
            // The caller owns the string. Even an empty text gives an allocated string of length
            // 0.
            V_BSTR(result) = SysAllocStringLen(value.data(), UINT(value.size()));
        }
        return S_OK;
    };
    // The cases that test this answer 0, or an empty text, without reaching the core while no file
    // is open. The others leave the answer to the core.
    const bool open = open_ == 1;
    HRESULT hr = S_OK;
    // A caller may pass no place for the bad argument's index; wine's
    // DispGetParam writes it all the same when an argument does not convert.
    UINT unused_arg_error = 0;
    if (arg_error == nullptr) arg_error = &unused_arg_error;

    if (id == DISPID_BACKCOLOR) {
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (FAILED(hr = arg(0, VT_I4, &a))) return hr;
            back_color_ = OLE_COLOR(Long(a));
            dirty_ = true;
            // The window repaints itself, while a host that shows the control through Draw learns
            // of the change from its view sink.
            if (window_) InvalidateRect(window_, nullptr, TRUE);
            if (view_sink_) view_sink_->OnViewChange(DVASPECT_CONTENT, -1);
            return S_OK;
        }
        if (result) {
            VariantInit(result);
            V_VT(result) = VT_I4;
            V_I4(result) = LONG(back_color_);
        }
        return S_OK;
    }
    // Script engines may call a method with the property-get flag, alone or combined, so either
    // flag will do. A property put on a method id is refused.
    if (!(flags & DISPATCH_METHOD) && !(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;

    switch (id) {
    case kPlay:
        if (FAILED(hr = arg(0, VT_BSTR, &a))) return hr;
        return put_long(NamedPath(a, kToRead, &path) ? DoPlay(path, 0) : -1);
    case kClose:
        return put_long(open ? DoClose() : 0);
    case kSetIEFullScreen:
        if (FAILED(hr = arg(0, VT_I4, &a))) return hr;
        return put_long(DoSetIEFullScreen(Long(a) != 0));
    case kSetOSD:
        if (FAILED(hr = arg(0, VT_I2, &a))) return hr;
        return put_long(open ? playback_.ApplyOsd(uint16_t(V_I2(&a))) : 0);
    case kSetMute:
        if (FAILED(hr = arg(0, VT_I4, &a))) return hr;
        return put_long(open ? playback_.ApplyMute(Long(a) != 0) : 0);
    case kSetSpeed:
        if (FAILED(hr = arg(0, VT_I2, &a))) return hr;
        return put_long(open ? playback_.ApplySpeed(V_I2(&a)) : 0);
    case kPause:
        return put_long(open ? playback_.PausePlayer() : 0);
    case kStop:
        return put_long(open ? playback_.StopPlayer() : 0);
    case kContinue:
        return put_long(open ? playback_.ResumePlayer() : 0);
    case kGetPlayTimeS:
        return put_text(open ? Widen(playback_.FormatPlayTime()) : std::wstring());
    case kGetPlayTimeL:
        // A time past 2147483647 comes out negative, since a long has 32 bits on Windows.
        // GoToTimeL casts it back to unsigned, so a value read here can be passed there unchanged.
        return put_long(open ? long(playback_.QueryPlayTime()) : 0);
    case kGetPos:
        return put_count(open ? QuillonPlayback::StreamPosition() : 0);
    case kGoToTimeS:
        if (FAILED(hr = arg(0, VT_BSTR, &a))) return hr;
        return put_long(open ? playback_.SeekToTimeText(text(a)) : 0);
    case kGoToTimeL:
        if (FAILED(hr = arg(0, VT_I4, &a))) return hr;
        return put_long(open ? playback_.SeekToLongTime(uint32_t(Long(a))) : 0);
    case kGoToPos:
        // Any whole number: positions pass what a long holds.
        if (FAILED(hr = arg(0, VT_I8, &a))) return hr;
        return put_long(open ? playback_.JumpToPosition(int64_t(V_I8(&a))) : 0);
    case kGetBitmap:
        if (FAILED(hr = arg(0, VT_BSTR, &a))) return hr;
        // With no file open the answer is 0 whatever the path; -1 is for a refused path once one
        // is open.
        if (!open) return put_long(0);
        return put_long(NamedPath(a, kToWrite, &path) ? playback_.TakeSnapshot(path, Untrusted()) : -1);
    case kGetPath:
        return put_text(DoGetPath());
    case kGetTimeLength:
        if (FAILED(hr = arg(0, VT_BSTR, &a))) return hr;
        return put_long(NamedPath(a, kToRead, &path) ? playback_.ComputeTimeLength(path) : 0);
    case kGetState:
        return put_long(open_);
    case kGetFile:
        return put_text(DoGetFile());
    case kGetFileSize:
        if (FAILED(hr = arg(0, VT_BSTR, &a))) return hr;
        return put_count(NamedPath(a, kToRead, &path) ? StreamFileSize(path) : -1);
    case kSetVolume:
        if (FAILED(hr = arg(0, VT_I4, &a))) return hr;
        return put_long(playback_.ApplyVolume(int32_t(Long(a))));
    case kPlayEX:
        if (FAILED(hr = arg(0, VT_BSTR, &a)) || FAILED(hr = arg(1, VT_I4, &b))) return hr;
        return put_long(NamedPath(a, kToRead, &path) ? DoPlay(path, uint32_t(Long(b))) : -1);
    case kRecord:
        if (FAILED(hr = arg(0, VT_BSTR, &a)) || FAILED(hr = arg(1, VT_I4, &b))) return hr;
        return put_long(NamedPath(a, kToWrite, &path) ? DoRecord(path, uint32_t(Long(b))) : -1);
    case kFinishRecord:
        return put_long(playback_.FinishClipRecord());
    case kFullScreen:
        if (FAILED(hr = arg(0, VT_I4, &a))) return hr;
        return put_long(playback_.ApplyFullScreen(Long(a) != 0));
    case kStep:
        return put_long(playback_.StepPlayer());
    case kResize:
        playback_.ResizeVideo();
        if (result) VariantInit(result);
        return S_OK;
    case kSetOSDStr:
        if (FAILED(hr = arg(0, VT_BSTR, &a))) return hr;
        return put_long(playback_.ApplyOsdText(text(a)));
    case DISPID_ABOUTBOX:
        DoAboutBox();
        if (result) VariantInit(result);
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// Turns a caller's text into the path the core gets. The checks run in order: the raw text, then
// its canonical form, then the stream-file test on that same canonical path, which is also what
// gets opened. When this returns false, *path must not be used.
bool QuillonCtrl::NamedPath(const VARIANT& v, PathUse use, std::string* path) const {
    const BSTR text = V_BSTR(&v);
    // A NUL inside would end the text the system opens before the caller's.
    if (text == nullptr || std::wcslen(text) != SysStringLen(text)) return false;
    if (!CanonicalPath(Narrow(text), path)) return false;
    // A page learns nothing of a file that is not a stream file: it answers
    // as a missing one. What it may write is the write's own rule.
    return use == kToWrite || !Untrusted() || IsStreamFile(*path);
}

long QuillonCtrl::DoPlay(const std::string& file, uint32_t info) {
    // The engine starts with the window: a script host's windowless control cannot play.
    if (window_ == nullptr) return -1;
    STREAM_FILE_INFO* record = nullptr;
    // The address is the host's own record; a page script could name any.
    const uintptr_t address = uintptr_t(info);
    // Without a usable address the file still plays; only the record is not filled in. An address
    // of 0 is how a host asks for that, and kPlay passes it.
    if (address != 0 && !Untrusted() && RangeAllows(address, kInfoSize, kWritable))
        record = reinterpret_cast<STREAM_FILE_INFO*>(address);
    if (playback_.OpenStreamFile(file, record) >= 0) {
        open_ = 1;
        return 0;
    }
    // The flag falls to 0 even if an earlier file was open, so the commands that test it answer 0
    // until the next successful open.
    open_ = 0;
    return -1;
}

long QuillonCtrl::DoClose() {
    playback_.CloseStreamFile();
    open_ = 0;
    return 0;
}

long QuillonCtrl::DoRecord(const std::string& folder, uint32_t info) {
    const uintptr_t address = uintptr_t(info);
    // Unlike in DoPlay, the record is an input here, so a missing or unreadable one fails the
    // call. Read access is enough, as nothing is written back.
    if (address == 0 || Untrusted() || !RangeAllows(address, kInfoSize, kReadable)) return -1;
    STREAM_FILE_INFO record;
    // The core works on a copy, so the host may change or free its record after the call.
    std::memcpy(&record, reinterpret_cast<const void*>(address), sizeof record);
    return playback_.StartClipRecord(folder, record);
}

// Reaches the hosting browser step by step: site, container, service provider, browser. Hosts that
// are not such a browser drop out at one of the steps with -1.
long QuillonCtrl::DoSetIEFullScreen(bool full) {
    if (!site_) return -1;
    com::ComPtr<IOleContainer> container;
    if (FAILED(site_->GetContainer(container.Put())) || !container) return -1;
    com::ComPtr<IServiceProvider> services;
    if (FAILED(container->QueryInterface(IID_IServiceProvider, services.PutVoid()))) return -1;
    com::ComPtr<IWebBrowser2> browser;
    if (FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, browser.PutVoid())) || !browser)
        return -1;
    // The toolbar is switched on only when leaving full screen, and before it; if that fails, the
    // browser stays in full screen.
    if (!full && browser->put_ToolBar(TRUE) != S_OK) return -1;
    return browser->put_FullScreen(full ? VARIANT_TRUE : VARIANT_FALSE) == S_OK ? 0 : -1;
}

std::wstring QuillonCtrl::DoGetPath() {
    BROWSEINFOW bi{};
    bi.hwndOwner = window_;
    bi.lpszTitle = L"\u8bf7\u9009\u62e9\u8def\u5f84";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_BROWSEINCLUDEFILES;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi);
    // Cancelling the dialog gives an empty string.
    if (item == nullptr) return {};
    wchar_t path[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDListW(item, path);
    // The item list belongs to the caller and is freed before the result is looked at, so both
    // returns below are covered.
    CoTaskMemFree(item);
    if (!ok) return {};
    return std::wstring(path) + L"\\";
}

std::wstring QuillonCtrl::DoGetFile() {
    static const wchar_t kFilter[] =
        L"\u6d41\u5a92\u4f53\u64ad\u653e\u6587\u4ef6(*.mp4)\0*.mp4\0\u6240\u6709\u6587\u4ef6 (*.*)\0*.*\0";
    // 5120 bytes are 2560 wide characters. A selection that does not fit makes the dialog call
    // fail, which gives an empty string just like cancelling.
    std::wstring names(5120 / sizeof(wchar_t), L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window_;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = &names[0];
    ofn.nMaxFile = DWORD(names.size());
    ofn.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn)) return {};
    // One name: the full path. Several: the folder, then each name.
    const wchar_t* p = names.c_str();
    std::wstring first = p;
    // Steps past the first NUL. With one file chosen a second NUL follows at once, and the first
    // text is the full path.
    p += first.size() + 1;
    if (*p == L'\0') return first;
    std::wstring joined;
    // The folder C:\V followed by a.mp4 and b.mp4 becomes "C:\V\a.mp4*C:\V\b.mp4". A star cannot
    // be part of a Windows file name, so the host can split on it.
    while (*p != L'\0') {
        std::wstring name = p;
        p += name.size() + 1;
        if (!joined.empty()) joined += L"*";
        joined += first + (first.back() == L'\\' ? L"" : L"\\") + name;
    }
    return joined;
}

void QuillonCtrl::DoAboutBox() {
    DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(kIddAbout), window_, AboutProc, 0);
}

void QuillonCtrl::ShowProperties() {
    IUnknown* self = static_cast<IDispatch*>(this);
    CLSID page = kPageClsid;
    const std::wstring caption = LoadText(kIdsTypeName);
    // Shows the one property page for this one object. Without a control window, the thread's
    // active window owns the frame.
    OleCreatePropertyFrame(window_ ? window_ : GetActiveWindow(), 0, 0, caption.c_str(), 1, &self, 1, &page,
                           LOCALE_USER_DEFAULT, 0, nullptr);
}

LRESULT QuillonCtrl::WindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // WM_CREATE arrives inside CreateWindowExW, so window_ is already set when that call
        // returns; ActivateInPlace relies on this.
        window_ = window;
        port_.set_window(window);
        EngineWindowCreated();
        return 0;
    case WM_DESTROY:
        // The file is closed first, while the engine and the window are still there. Clearing
        // window_ at the end makes DoPlay refuse until the next activation.
        if (open_ == 1) DoClose();
        EngineWindowDestroyed();
        port_.set_window(nullptr);
        window_ = nullptr;
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, because WM_PAINT fills the whole client area itself;
        // erasing before that would only flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        COLORREF colour = 0;
        OleTranslateColor(back_color_, nullptr, &colour);
        HBRUSH brush = CreateSolidBrush(colour);
        RECT rect;
        GetClientRect(window, &rect);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SIZE:
        if (open_ == 1) playback_.ResizeVideo();
        break;
    case WM_LBUTTONUP:
        if (frozen_ == 0) events_.Fire(DISPID_CLICK);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (frozen_ == 0) events_.Fire(DISPID_DBLCLICK);
        return 0;
    default:
        if (message == kMsgEndOfData) {
            // The engine's thread only posts this message, so the file is closed here on the
            // window's thread. A second one, or one that comes after a close, finds open_ at 0 and
            // raises no event.
            if (open_ == 1) {
                DoClose();
                // Posted, not fired directly, so the event reaches the sinks after this handler
                // has returned and the file is closed. A sink may then start the next file.
                PostMessageW(window, kMsgPlayOver, 0, 0);
            }
            return 0;
        }
        if (message == kMsgPlayOver) {
            events_.Fire(kEventPlayOver);
            return 0;
        }
        if (message == WM_PLAY_END && wparam == BRENVIK_END_CLIP_CUT) {
            // The clip's disk took no more: the clip ends with what it took,
            // and the host is told, as it cannot see it otherwise.
            if (playback_.clip_open()) {
                playback_.FinishClipRecord();
                events_.Fire(kEventRecordCut);
            }
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// ---- embedding ----

STDMETHODIMP QuillonCtrl::SetClientSite(IOleClientSite* site) {
    site_ = com::ComPtr<IOleClientSite>::Share(site);
    // Takes the host's background only while the colour is the untouched default. A colour that
    // was set through the property marks the control dirty and is kept.
    if (site && back_color_ == kDefaultBackColor && !dirty_) back_color_ = AmbientBackColor();
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetClientSite(IOleClientSite** site) {
    if (site == nullptr) return E_POINTER;
    *site = site_.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
}

// Asks the site for its ambient background colour; a missing site, a refusal or a value that is
// not a number gives the default.
OLE_COLOR QuillonCtrl::AmbientBackColor() {
    com::ComPtr<IDispatch> ambient;
    if (!site_ || FAILED(site_->QueryInterface(IID_IDispatch, ambient.PutVoid()))) return kDefaultBackColor;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT v;
    VariantInit(&v);
    if (FAILED(ambient->Invoke(DISPID_AMBIENT_BACKCOLOR, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                               &v, nullptr, nullptr)) ||
        FAILED(VariantChangeType(&v, &v, 0, VT_I4)))
        return kDefaultBackColor;
    return OLE_COLOR(V_I4(&v));
}

STDMETHODIMP QuillonCtrl::Close(DWORD) {
    // The save option is ignored; closing just removes the window, and with it any open file.
    InPlaceDeactivate();
    return S_OK;
}

HRESULT QuillonCtrl::ActivateInPlace(HWND parent, LPCRECT rect) {
    // Already active: a further verb only moves and shows the window, and playback goes on.
    if (window_) {
        if (rect) SetObjectRects(rect, rect);
        ShowWindow(window_, SW_SHOW);
        return S_OK;
    }
    if (!in_place_site_ && site_) site_->QueryInterface(IID_IOleInPlaceSite, in_place_site_.PutVoid());
    // The rectangle starts as 192 by 144, is replaced by the site's when there is one, and last by
    // the one passed with the verb.
    RECT position{0, 0, 192, 144};
    if (in_place_site_) {
        // A site that refuses stops the activation before it is told of any.
        if (in_place_site_->CanInPlaceActivate() != S_OK) return E_FAIL;
        in_place_site_->OnInPlaceActivate();
        HWND site_window = nullptr;
        // The site's own window is preferred to the parent passed in, which serves hosts without
        // an in-place site.
        if (SUCCEEDED(in_place_site_->GetWindow(&site_window)) && site_window) parent = site_window;
        com::ComPtr<IOleInPlaceFrame> frame;
        com::ComPtr<IOleInPlaceUIWindow> doc;
        RECT clip;
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof info;
        in_place_site_->GetWindowContext(frame.Put(), doc.Put(), &position, &clip, &info);
    }
    if (rect) position = *rect;
    if (parent == nullptr) return E_FAIL;
    RegisterWindowClass();
    // The last argument hands the control to ControlWindowProc. WS_CLIPCHILDREN keeps the
    // background fill off any child window. The returned handle is not needed, as WM_CREATE stores
    // it.
    CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, position.left,
                    position.top, position.right - position.left, position.bottom - position.top, parent, nullptr,
                    ModuleInstance(), this);
    if (window_ == nullptr) return E_FAIL;
    if (site_) site_->ShowObject();
    return S_OK;
}

STDMETHODIMP QuillonCtrl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) {
    // The verb's site is used only when none was set before; it does not replace one.
    if (site && !site_) SetClientSite(site);
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
        return ActivateInPlace(parent, rect);
    case OLEIVERB_HIDE:
        if (window_) ShowWindow(window_, SW_HIDE);
        return S_OK;
    case OLEIVERB_PROPERTIES:
        ShowProperties();
        return S_OK;
    default:
        return OLEOBJ_S_INVALIDVERB;
    }
}

STDMETHODIMP QuillonCtrl::EnumVerbs(IEnumOLEVERB** verbs) { return OleRegEnumVerbs(kControlClsid, verbs); }

STDMETHODIMP QuillonCtrl::GetUserClassID(CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    *clsid = kControlClsid;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetUserType(DWORD, LPOLESTR* type) {
    if (type == nullptr) return E_POINTER;
    const std::wstring name = LoadText(kIdsTypeName);
    *type = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(wchar_t)));
    if (*type == nullptr) return E_OUTOFMEMORY;
    // The copy includes the NUL and lies in task memory, which the caller frees.
    std::memcpy(*type, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    return S_OK;
}

STDMETHODIMP QuillonCtrl::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (size == nullptr) return E_POINTER;
    // Only remembered for GetExtent. The window's size comes from SetObjectRects or from the
    // activation.
    extent_ = *size;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (size == nullptr) return E_POINTER;
    *size = extent_;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::Advise(IAdviseSink* sink, DWORD* cookie) {
    if (cookie == nullptr) return E_POINTER;
    // There is room for one sink, so the cookie is always 1 and a later Advise replaces the
    // earlier sink.
    advise_sink_ = com::ComPtr<IAdviseSink>::Share(sink);
    *cookie = 1;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::Unadvise(DWORD cookie) {
    if (cookie != 1 || !advise_sink_) return OLE_E_NOCONNECTION;
    advise_sink_ = nullptr;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetMiscStatus(DWORD, DWORD* status) {
    if (status == nullptr) return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetWindow(HWND* window) {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    // Fails while the control is not active, with a null handle in *window.
    return window_ ? S_OK : E_FAIL;
}

void QuillonCtrl::DestroyControlWindow() {
    // WM_DESTROY is handled before this returns and clears window_, so a second call does nothing.
    if (window_) DestroyWindow(window_);
}

STDMETHODIMP QuillonCtrl::InPlaceDeactivate() {
    if (window_ == nullptr) return S_OK;
    DestroyControlWindow();
    if (in_place_site_) {
        in_place_site_->OnInPlaceDeactivate();
        // Dropped so that the next activation asks the current site again.
        in_place_site_ = nullptr;
    }
    return S_OK;
}

STDMETHODIMP QuillonCtrl::SetObjectRects(LPCRECT position, LPCRECT) {
    if (position == nullptr) return E_POINTER;
    // The clipping rectangle is ignored. Without a window the call still succeeds and the position
    // is not kept.
    if (window_)
        MoveWindow(window_, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetControlInfo(CONTROLINFO* info) {
    if (info == nullptr) return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::FreezeEvents(BOOL freeze) {
    // Freezes nest: two freezes and one unfreeze leave 1, and click events stay off. An extra
    // unfreeze stops at 0, so it cannot cancel a later freeze.
    frozen_ += freeze ? 1 : (frozen_ > 0 ? -1 : 0);
    return S_OK;
}

// Paints only the background colour into the host's device context, in the host's coordinates; no
// picture of the video is drawn.
STDMETHODIMP QuillonCtrl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                               BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (dc == nullptr || bounds == nullptr) return E_INVALIDARG;
    COLORREF colour = 0;
    OleTranslateColor(back_color_, nullptr, &colour);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{bounds->left, bounds->top, bounds->right, bounds->bottom};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    return S_OK;
}

STDMETHODIMP QuillonCtrl::SetAdvise(DWORD, DWORD, IAdviseSink* sink) {
    // Holds one view sink, which hears of background changes; passing null removes it.
    view_sink_ = com::ComPtr<IAdviseSink>::Share(sink);
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    if (aspects) *aspects = DVASPECT_CONTENT;
    if (flags) *flags = 0;
    if (sink) {
        *sink = view_sink_.Get();
        if (*sink) (*sink)->AddRef();
    }
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    // The view interface's form of the same question; both answer from extent_.
    return GetExtent(aspect, size);
}

// ---- persistence: the version, then the background colour ----

STDMETHODIMP QuillonCtrl::GetClassID(CLSID* clsid) {
    if (clsid == nullptr) return E_POINTER;
    *clsid = kControlClsid;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::Load(LPSTREAM stream) {
    if (stream == nullptr) return E_POINTER;
    DWORD values[2] = {};
    ULONG got = 0;
    const HRESULT hr = stream->Read(values, sizeof values, &got);
    // A short read fails before anything is changed, so the old colour stays. The two words must
    // keep the order in which Save writes them.
    if (FAILED(hr) || got != sizeof values) return E_FAIL;
    back_color_ = values[1];
    dirty_ = false;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::Save(LPSTREAM stream, BOOL clear_dirty) {
    if (stream == nullptr) return E_POINTER;
    const DWORD values[2] = {kPersistVersion, back_color_};
    ULONG written = 0;
    const HRESULT hr = stream->Write(values, sizeof values, &written);
    if (FAILED(hr) || written != sizeof values) return STG_E_CANTSAVE;
    // A host that saves a copy passes FALSE, and the control stays dirty with regard to its own
    // storage.
    if (clear_dirty) dirty_ = false;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetSizeMax(ULARGE_INTEGER* size) {
    if (size == nullptr) return E_POINTER;
    // Must match the two words Save writes, 8 bytes.
    size->QuadPart = 2 * sizeof(DWORD);
    return S_OK;
}

STDMETHODIMP QuillonCtrl::InitNew() {
    // For a new control without stored data, in place of Load. A host that sets the site later
    // gets the ambient colour in SetClientSite.
    back_color_ = site_ ? AmbientBackColor() : kDefaultBackColor;
    dirty_ = false;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::Load(IPropertyBag* bag, IErrorLog* log) {
    if (bag == nullptr) return E_POINTER;
    VARIANT v;
    VariantInit(&v);
    // The type set beforehand tells the bag which type is wanted; the conversion below covers a
    // bag that returns text instead. A missing or unreadable colour is no error and keeps the
    // present one.
    V_VT(&v) = VT_I4;
    if (SUCCEEDED(bag->Read(L"BackColor", &v, log)) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4)))
        back_color_ = OLE_COLOR(V_I4(&v));
    VariantClear(&v);
    dirty_ = false;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::Save(IPropertyBag* bag, BOOL clear_dirty, BOOL) {
    if (bag == nullptr) return E_POINTER;
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = LONG(kPersistVersion);
    HRESULT hr = bag->Write(L"_Version", &v);
    if (SUCCEEDED(hr)) {
        // The same VARIANT is used again, its type still VT_I4. The colour is written only if the
        // version was.
        V_I4(&v) = LONG(back_color_);
        hr = bag->Write(L"BackColor", &v);
    }
    if (SUCCEEDED(hr) && clear_dirty) dirty_ = false;
    return hr;
}

// ---- class info, events, pages, safety ----

STDMETHODIMP QuillonCtrl::GetClassInfo(ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = LoadTypeInfo(kControlClsid);
    // The reference LoadTypeInfo returns passes to the caller.
    return *info ? S_OK : E_FAIL;
}

STDMETHODIMP QuillonCtrl::GetGUID(DWORD kind, GUID* guid) {
    if (guid == nullptr) return E_POINTER;
    // The only kind answered is the default event interface, from which a host learns what to
    // connect to.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = kEventsId;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != kEventsId) return CONNECT_E_NOCONNECTION;
    *point = &events_;
    // Counts on the control itself, see EventPoint::AddRef.
    events_.AddRef();
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetPages(CAUUID* pages) {
    if (pages == nullptr) return E_POINTER;
    // The caller frees the array. It holds one page, the same one ShowProperties opens.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (pages->pElems == nullptr) return E_OUTOFMEMORY;
    pages->cElems = 1;
    pages->pElems[0] = kPageClsid;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::GetInterfaceSafetyOptions(REFIID, DWORD* supported, DWORD* enabled) {
    if (supported == nullptr || enabled == nullptr) return E_POINTER;
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    *enabled = safety_;
    return S_OK;
}

STDMETHODIMP QuillonCtrl::SetInterfaceSafetyOptions(REFIID, DWORD mask, DWORD enabled) {
    const DWORD supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // Asking for any option outside the two fails, and safety_ stays as it was.
    if (mask & ~supported) return E_FAIL;
    // Changes only the bits named in mask. With safety_ 1, mask 2 and enabled 2 the result is 3;
    // mask 1 with enabled 0 then leaves 2. The interface id is ignored, so the options hold for
    // the whole object.
    safety_ = (safety_ & ~mask) | (enabled & mask);
    return S_OK;
}

}  // namespace quillon
