// The Quillon control object: its dispatch interface over the playback core,
// and the small control base a container needs (embedding, in-place window,
// drawing, persistence, class info, events, property pages, safety).
#pragma once
#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "com/comptr.h"
#include "control/brenvikport.h"
#include "control/core/playback.h"

namespace quillon {

// Declared ahead because the two classes need each other: EventPoint stores a pointer to the
// control, while the control holds an EventPoint by value and so needs its full definition first.
class QuillonCtrl;

// The control's outgoing event side, built as a member of the control rather than as a separate
// heap object. It has no reference count field of its own, and its lifetime is that of the control
// that contains it.
class EventPoint : public IConnectionPoint {
public:
    explicit EventPoint(QuillonCtrl* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** out) override;

    // Takes only a dispatch id, so a caller can say which event happened but cannot pass arguments
    // with it.
    void Fire(DISPID id);
    // Drops all slots at once, so cookies handed out earlier no longer match anything and
    // numbering by index starts again from 1.
    void Clear() { sinks_.clear(); }

private:
    // A raw pointer on purpose: the control contains this object, so a counted reference back to
    // it would keep the control alive forever.
    QuillonCtrl* owner_;
    // Slots must not be erased singly, since that would shift later cookies. With cookies 1, 2 and
    // 3 given out, unadvising 2 empties slot 1 and the third sink keeps cookie 3.
    std::vector<com::ComPtr<IDispatch>> sinks_;  // cookie = index + 1; empty when unadvised
};

// IUnknown is reached through many bases and IPersist through two, so a direct cast to either is
// ambiguous. Cast through one chosen base, and use the same one for each IUnknown request, because
// COM compares object identity by that pointer.
class QuillonCtrl : public IDispatch,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IOleControl,
                    public IViewObject2,
                    public IPersistStreamInit,
                    public IPersistPropertyBag,
                    public IProvideClassInfo2,
                    public IConnectionPointContainer,
                    public ISpecifyPropertyPages,
                    public IObjectSafety {
public:
    QuillonCtrl();
    virtual ~QuillonCtrl();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* arg_error) override;
    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD save) override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent,
                        LPCRECT rect) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
    STDMETHODIMP Update() override { return S_OK; }
    // S_OK tells the container that the object is current, so it has no reason to call Update.
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
    // IOleWindow, IOleInPlaceObject
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override;
    // Leaves the window and all fields as they are; taking the control out of its in-place state
    // is the separate job of InPlaceDeactivate.
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL freeze) override;
    // IViewObject2
    STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspect_info, DVTARGETDEVICE* device, HDC target_dc,
                      HDC dc, LPCRECTL bounds, LPCRECTL window_bounds, BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                      ULONG_PTR arg) override;
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    // The IViewObject2 form, told apart from the IOleObject GetExtent above only by its parameter
    // list.
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;
    // IPersist, IPersistStreamInit, IPersistPropertyBag
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    // S_FALSE is also a success code, so callers must compare with S_OK; SUCCEEDED is true for
    // both answers.
    STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    STDMETHODIMP Load(LPSTREAM stream) override;
    STDMETHODIMP Save(LPSTREAM stream, BOOL clear_dirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;
    // Both persistence interfaces declare InitNew, and this one override serves them both. A
    // container calls either this or a Load on a new object, not both.
    STDMETHODIMP InitNew() override;
    STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* log) override;
    STDMETHODIMP Save(IPropertyBag* bag, BOOL clear_dirty, BOOL save_all) override;
    // IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo** info) override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) override;
    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pages) override;
    // IObjectSafety
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

    // The handle is a parameter because messages such as WM_NCCREATE arrive before CreateWindowEx
    // has returned a value that could be stored in window_.
    LRESULT WindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    // Receives the Invoke arguments without the interface id, locale and exception record, so a
    // failure can be reported only as an HRESULT and an argument index.
    HRESULT CallMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* arg_error);
    HRESULT ActivateInPlace(HWND parent, LPCRECT rect);
    void DestroyControlWindow();
    OLE_COLOR AmbientBackColor();
    // Every path a caller names goes through here: the whole text, made
    // canonical, or refused (false). A page reads stream files only.
    enum PathUse { kToRead, kToWrite };
    // Check the return value before using path. DoPlay and DoRecord take plain strings and cannot
    // tell whether the text has passed through here, so this step has to come first.
    bool NamedPath(const VARIANT& v, PathUse use, std::string* path) const;
    long DoPlay(const std::string& file, uint32_t info);
    long DoClose();
    long DoSetIEFullScreen(bool full);
    long DoRecord(const std::string& folder, uint32_t info);
    std::wstring DoGetPath();
    std::wstring DoGetFile();
    void DoAboutBox();
    void ShowProperties();
    // Tests one bit and ignores the others: safety_ of 2 (untrusted data only) gives false, 3
    // gives true. The field starts at 0, so the answer is false until that bit is set.
    bool Untrusted() const { return (safety_ & INTERFACESAFE_FOR_UNTRUSTED_CALLER) != 0; }

    // Starts at 1, so whoever creates the object already owns a reference and must release it.
    LONG refs_ = 1;
    // Declared before playback_, so it is constructed earlier and destroyed later than the
    // playback core.
    BrenvikPort port_;
    QuillonPlayback playback_;
    int32_t open_ = 0;
    HWND window_ = nullptr;
    // Has no initializer, unlike the plain fields around it, so its value must come from the
    // constructor. An OLE_COLOR may name a system colour and needs translating before GDI can use
    // it.
    OLE_COLOR back_color_;
    bool dirty_ = false;
    // An int rather than a bool, which leaves room to count nested freeze requests.
    int frozen_ = 0;
    DWORD safety_ = 0;
    // An inch is 2540 HIMETRIC units: 5080 / 2540 = 2 inches, times 96 is 192 pixels, and 3810 /
    // 2540 = 1.5 inches gives 144.
    SIZEL extent_{5080, 3810};  // HIMETRIC, 192 x 144 pixels at 96 dpi
    // The container usually holds the control as well, so this reference forms a cycle that lasts
    // until the site is replaced or cleared.
    com::ComPtr<IOleClientSite> site_;
    com::ComPtr<IOleInPlaceSite> in_place_site_;
    com::ComPtr<IAdviseSink> advise_sink_;
    com::ComPtr<IAdviseSink> view_sink_;
    com::ComPtr<ITypeInfo> dispatch_info_;
    // Needs the owner pointer when constructed, as it has no default constructor. Being last, it
    // is destroyed first, while the other fields still exist.
    EventPoint events_;
};

}  // namespace quillon
