/*
 * Hosts an ActiveX control inside a component's window. The constructor starts OLE, creates the
 * object, gives it the site and connects the event sink; in-place activation waits until the
 * component's window exists. Calls go out through the control's IDispatch, while its questions
 * about its surroundings arrive at the site and its events pass through the sink to OnEvent.
 * Teardown deactivates, cuts off events, closes the object and drops the references before OLE
 * itself is shut down.
 */
#include "ui/olecontainer.h"

#include <vector>

#include "ui/strconv.h"

namespace ui {

// The container's side of one hosted control. The control holds references
// to it only between SetClientSite(this) and SetClientSite(null), both of
// which the component makes; the component owns it, so counting is not needed.
class OleSite : public IOleClientSite,
                public IOleInPlaceSite,
                public IOleInPlaceFrame,
                public IOleControlSite,
                public IDispatch {
 public:
  // The sink only stores this pointer during construction and reads through it later, when an
  // event or a query arrives.
  explicit OleSite(TOleControl* owner) : owner_(owner), sink_(this) {}
  IDispatch* Sink() { return &sink_; }
  // Has to be called before Advise: the connection point asks the sink for this interface while
  // connecting.
  void SetEvents(const IID& iid) { events_ = iid; }

  // Each base has its own vtable, so every answer is cast to the exact interface asked for.
  // IUnknown always gets the IOleClientSite pointer, since COM compares objects by that identity.
  // IOleWindow is a base of both the in-place site and the frame, so one of them has to be named.
  // The IDispatch given out here serves the ambient properties, not the events.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (iid == IID_IOleControlSite) {
      *out = static_cast<IOleControlSite*>(this);
    } else if (iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Fixed numbers, not a count: a Release by the control can never delete the site.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return S_OK; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override {
    *m = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  // The control's size follows the component's client area and is not negotiated.
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, for both the in-place site and the frame.
  STDMETHODIMP GetWindow(HWND* w) override {
    *w = owner_->Handle();
    return *w ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // The frame pointer goes out without an AddRef, since the counts here are fixed.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    *doc = nullptr;
    // Position and clip are both the whole client area, so the control fills the component: a
    // client area of 300 by 200 gives 0, 0, 300, 200 for each.
    RECT r{0, 0, owner_->ClientWidth(), owner_->ClientHeight()};
    *pos = r;
    *clip = r;
    if (info) {
      info->fMDIApp = FALSE;
      // The frame window is the top-level window above the component; the component's own window
      // stands in when there is none.
      HWND form = GetAncestor(owner_->Handle(), GA_ROOT);
      info->hwndFrame = form ? form : owner_->Handle();
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  // Accepted without moving anything: the rectangle the control has is the one PlaceControl gives
  // it.
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow, IOleInPlaceFrame: no menus or tool space to share.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says the key was not used here, so the control goes on handling it itself.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IOleControlSite
  STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
  STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
  STDMETHODIMP GetExtendedControl(IDispatch** d) override {
    *d = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(LPMSG, DWORD) override { return S_FALSE; }
  STDMETHODIMP OnFocus(BOOL) override { return S_OK; }
  STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

  // IDispatch: the ambient properties.
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The control reads its surroundings here by property id. Anything but a property read with
  // somewhere to put the result is refused.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (!(flags & DISPATCH_PROPERTYGET) || result == nullptr) return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    auto boolean = [&](bool b) {
      V_VT(result) = VT_BOOL;
      // An Automation true is -1, all bits set, not 1.
      V_BOOL(result) = b ? VARIANT_TRUE : VARIANT_FALSE;
    };
    auto color = [&](TColor c) {
      V_VT(result) = VT_I4;
      V_I4(result) = static_cast<LONG>(c);  // system colours keep the high bit, as OLE_COLOR does
    };
    switch (id) {
      // User mode means the control is running, not being laid out in a designer.
      case DISPID_AMBIENT_USERMODE: boolean(true); return S_OK;
      case DISPID_AMBIENT_UIDEAD: boolean(false); return S_OK;
      // The container does not send the control's notification messages back to it, so the control
      // must not count on that.
      case DISPID_AMBIENT_MESSAGEREFLECT: boolean(false); return S_OK;
      case DISPID_AMBIENT_SHOWGRABHANDLES:
      case DISPID_AMBIENT_SHOWHATCHING: boolean(false); return S_OK;
      case DISPID_AMBIENT_SUPPORTSMNEMONICS:
      case DISPID_AMBIENT_AUTOCLIP: boolean(true); return S_OK;
      case DISPID_AMBIENT_BACKCOLOR: color(owner_->Color()); return S_OK;
      case DISPID_AMBIENT_FORECOLOR: color(clWindowText); return S_OK;
      case DISPID_AMBIENT_LOCALEID:
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(GetUserDefaultLCID());
        return S_OK;
      case DISPID_AMBIENT_DISPLAYNAME:
        V_VT(result) = VT_BSTR;
        // The string passes to the caller, which frees it with the variant.
        V_BSTR(result) = SysAllocString(Widen(owner_->Name).c_str());
        return S_OK;
      // Tells the control that the container has no such property, so that it falls back on its
      // own default.
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // The sink on the control's source interface.
  class EventSink : public IDispatch {
   public:
    explicit EventSink(OleSite* site) : site_(site) {}
    // The source interface is answered with the plain IDispatch pointer, because its events are
    // delivered through Invoke. The IID_NULL test keeps a sink without events from answering to
    // the null id.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (iid == IID_IUnknown || iid == IID_IDispatch || (iid == site_->events_ && iid != IID_NULL)) {
        *out = static_cast<IDispatch*>(this);
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // The sink is a member of the site and lives as long as it does, so its counts are fixed too.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
      *n = 0;
      return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // The arguments reach the handler as the control sent them, last first: in an event with two
    // arguments, rgvarg[0] is the second. No result is written, but a handler can still answer
    // through an argument passed by reference.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
      // The handler may free the form, and with it this sink: keep a copy.
      auto handler = site_->owner_->OnEvent;
      if (handler) handler(id, params);
      return S_OK;
    }

   private:
    OleSite* site_;
  };

  // Not owned: the component owns the site through site_.
  TOleControl* owner_;
  EventSink sink_;
  IID events_ = IID_NULL;
};

}  // namespace ui

namespace {
std::string HresultText(HRESULT hr) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the function allocates the text itself and stores its address, hence the
  // cast and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments
  // are passed for them.
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(hr), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = text ? text : "";
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  char code[16];
  wsprintfA(code, "%08lX", static_cast<unsigned long>(hr));
  // The number is used only when the system has no text: 0x80040154 would then give "error
  // 80040154".
  return out.empty() ? std::string("error ") + code : out;
}
}  // namespace

TOleControl::TOleControl(TComponent* owner, const CLSID& clsid, const IID& events)
    : TControl(owner), site_(new ui::OleSite(this)) {
  // OLE (not only COM) for the control's in-place activation; balanced in the destructor.
  oleInitialized_ = SUCCEEDED(OleInitialize(nullptr));
  site_->SetEvents(events);
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object_.PutVoid());
  if (FAILED(hr)) {
    // A constructor that throws gets no destructor call, so OleInitialize has to be balanced here.
    if (oleInitialized_) OleUninitialize();
    oleInitialized_ = false;
    throw EOleSysError(HresultText(hr), hr);
  }
  // Starts at 0, so a control that reports no status is treated as one that takes its site after
  // InitNew.
  DWORD status = 0;
  object_->GetMiscStatus(DVASPECT_CONTENT, &status);
  // Some controls read ambient properties while they initialise and ask for the site first; the
  // others get it after InitNew. Either way it is set once.
  if (status & OLEMISC_SETCLIENTSITEFIRST) object_->SetClientSite(site_.get());
  com::ComPtr<IPersistStreamInit> persist;
  // No saved state is loaded, so the control is told to start from its defaults.
  if (SUCCEEDED(object_->QueryInterface(IID_IPersistStreamInit, persist.PutVoid()))) persist->InitNew();
  if (!(status & OLEMISC_SETCLIENTSITEFIRST)) object_->SetClientSite(site_.get());
  // May leave dispatch_ null; InvokeMethod then reports E_NOINTERFACE.
  object_->QueryInterface(IID_IDispatch, dispatch_.PutVoid());
  com::ComPtr<IConnectionPointContainer> points;
  if (events != IID_NULL && SUCCEEDED(object_->QueryInterface(IID_IConnectionPointContainer, points.PutVoid())) &&
      SUCCEEDED(points->FindConnectionPoint(events, point_.Put())))
    point_->Advise(site_->Sink(), &cookie_);
  ui::RegisterOwnClass("TOleControl");
}

TOleControl::~TOleControl() {
  Deactivate();
  // Events are cut off before Close, so that none raised by the closing reaches OnEvent.
  if (point_) point_->Unadvise(cookie_);
  point_ = nullptr;
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
  }
  // The references go while site_ still exists and before OleUninitialize, since the object may
  // still call its site or OLE as it is released.
  dispatch_ = nullptr;
  object_ = nullptr;
  if (oleInitialized_) OleUninitialize();
}

void TOleControl::GetCreateParams(CreateParams& p) {
  TControl::GetCreateParams(p);
  p.className = "TOleControl";
  // Keeps the component from painting over the control's window.
  p.style |= WS_CLIPCHILDREN;
}

void TOleControl::HandleCreated() {
  SetMessageHandler(WM_SIZE, [this](TMessage&) {
    PlaceControl();
    return false;
  });
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  // During this call the control comes back to the site for its window, frame and rectangle, so
  // hwnd_ has to exist already. On failure active_ stays false, and placing and deactivating do
  // nothing.
  if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, hwnd_, &r))) return;
  active_ = true;
  com::ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.PutVoid()))) inPlace->GetWindow(&controlWindow_);
}

// The control gives up its window while the parent window still exists.
void TOleControl::HandleDestroying() { Deactivate(); }

// Reached from both HandleDestroying and the destructor. The flag is cleared before the control is
// called, so a second or nested call returns at once.
void TOleControl::Deactivate() {
  if (!active_) return;
  active_ = false;
  com::ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.PutVoid()))) inPlace->InPlaceDeactivate();
  controlWindow_ = nullptr;
}

void TOleControl::PlaceControl() {
  if (!active_) return;
  com::ComPtr<IOleInPlaceObject> inPlace;
  if (FAILED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.PutVoid()))) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  // Position and clip are both given in the coordinates of this component's window.
  inPlace->SetObjectRects(&client, &client);
}

// Takes over the arguments: they are cleared here even when there is nothing to call, so a caller
// must not clear or reuse them. The result belongs to the caller, which has to clear it.
VARIANT TOleControl::InvokeMethod(DISPID id, std::initializer_list<VARIANT> args, HRESULT* hr) {
  // Arguments go to IDispatch last first.
  std::vector<VARIANT> in(args.begin(), args.end());
  // These are plain copies that share their strings with the originals, which is why only this
  // vector is cleared below. Arguments a, b, c go out as c, b, a.
  std::vector<VARIANT> reversed(in.rbegin(), in.rend());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  VARIANT result;
  VariantInit(&result);
  const HRESULT r = dispatch_ ? dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                                  &result, nullptr, nullptr)
                              : E_NOINTERFACE;
  if (hr) *hr = r;
  for (VARIANT& v : reversed) VariantClear(&v);
  return result;
}

long TOleControl::InvokeLong(DISPID id, std::initializer_list<VARIANT> args) {
  const int64_t value = InvokeInt64(id, args);
  // A value outside 32 bits becomes -1 instead of wrapping: 3000000000 gives -1, not -1294967296.
  return value >= INT32_MIN && value <= INT32_MAX ? long(value) : -1;
}

int64_t TOleControl::InvokeInt64(DISPID id, std::initializer_list<VARIANT> args) {
  VARIANT r = InvokeMethod(id, args);
  VARIANT asCount;
  VariantInit(&asCount);
  int64_t value = -1;
  // The conversion takes integers of any width and also numeric text. The -1 stays when the result
  // cannot be converted.
  if (SUCCEEDED(VariantChangeType(&asCount, &r, 0, VT_I8))) value = V_I8(&asCount);
  VariantClear(&asCount);
  VariantClear(&r);
  return value;
}

std::string TOleControl::InvokeText(DISPID id, std::initializer_list<VARIANT> args) {
  VARIANT r = InvokeMethod(id, args);
  std::string value;
  // Only a string result counts: a number is not converted and gives an empty text.
  if (V_VT(&r) == VT_BSTR && V_BSTR(&r)) value = ui::Narrow(V_BSTR(&r));
  VariantClear(&r);
  return value;
}

VARIANT TOleControl::Arg(long v) {
  VARIANT out;
  VariantInit(&out);
  V_VT(&out) = VT_I4;
  V_I4(&out) = v;
  return out;
}

// For a parameter declared as a 16-bit integer, where Arg would send a 32-bit one.
VARIANT TOleControl::ArgShort(short v) {
  VARIANT out;
  VariantInit(&out);
  V_VT(&out) = VT_I2;
  V_I2(&out) = v;
  return out;
}

// Allocates the string. InvokeMethod frees it with the other arguments; a variant that is not
// passed there has to be cleared by whoever made it.
VARIANT TOleControl::Arg(const std::string& text) {
  VARIANT out;
  VariantInit(&out);
  V_VT(&out) = VT_BSTR;
  V_BSTR(&out) = SysAllocString(ui::Widen(text).c_str());
  return out;
}
