// A web browser as a page's control finds it: the container of the
// control's client site offers the browser service, and the browser notes
// the calls it is asked to make.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <ocidl.h>
#include <servprov.h>

#include <string>
#include <vector>

namespace quillon_test {

// Not reference counted: AddRef and Release return constants and delete nothing, so whoever
// creates the object must keep it alive for as long as a pointer handed out is in use. The long
// row of E_NOTIMPL overrides is needed because IWebBrowser2 is purely abstract, and one missing
// method would make the class impossible to instantiate.
class FakeBrowser : public IWebBrowser2 {
public:
    // "ToolBar 1", "FullScreen true", in the order asked.
    std::vector<std::string> calls;
    // A test sets a failure code here to see how the caller copes with a refusal. The call is
    // noted before the answer is given, so it appears in the record even when it fails.
    HRESULT tool_bar_answer = S_OK;
    // Separate from the toolbar's answer, so that one of the two calls can fail while the other
    // succeeds.
    HRESULT full_screen_answer = S_OK;

    // One pointer serves the five interfaces accepted, since IWebBrowser2 derives from the others
    // in a single line. Other ids get null and E_NOINTERFACE. No AddRef is made for the pointer
    // handed out, in keeping with the fixed counts.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    // Stays above zero however often it is called, so a caller that releases once too often goes
    // unnoticed by tests using this class.
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Zero says that there is no type information, which agrees with the E_NOTIMPL of GetTypeInfo.
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Late-bound calls fail and leave no note: a toolbar change made through IDispatch would not
    // show up in the record, only one made through the interface method.
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    // The number is noted in decimal whatever it is, so 0 gives "ToolBar 0".
    STDMETHODIMP put_ToolBar(int value) override;
    STDMETHODIMP put_FullScreen(VARIANT_BOOL full) override;
    // Nothing else of the browser is for the control to use.
    STDMETHODIMP GoBack() override { return E_NOTIMPL; }
    STDMETHODIMP GoForward() override { return E_NOTIMPL; }
    STDMETHODIMP GoHome() override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Navigate(BSTR, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP get_Application(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Container(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Document(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationURL(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Busy(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP Quit() override { return E_NOTIMPL; }
    STDMETHODIMP ClientToWindow(int *, int *) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperty(BSTR, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_HWND(SHANDLE_PTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusText(BSTR) override { return E_NOTIMPL; }
    // The value set through put_ToolBar can't be read back here. The record of calls is the one
    // place to see it, and the out parameter stays unwritten.
    STDMETHODIMP get_ToolBar(int *) override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP Navigate2(VARIANT *, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF *) override { return E_NOTIMPL; }
    STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP ShowBrowserBar(VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ReadyState(READYSTATE *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Offline(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Silent(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }
};

// A client site without a window. What its container offers:
enum class Offer {
    // The one value with which QueryService can succeed, and then just for the SID_SWebBrowserApp
    // service.
    kBrowser,       // the browser service
    // The container still hands out IServiceProvider, so the failure comes one step later, from
    // QueryService.
    kOtherService,  // a service provider that knows no browser
    // GetContainer succeeds, but the container's QueryInterface answers E_NOINTERFACE for
    // IServiceProvider.
    kNoServices,    // a container that is no service provider
    // The walk ends at its first step: GetContainer sets its out pointer to null and fails.
    kNoContainer,   // no container at all
};

// Holds its container by value and borrows the browser. With kBrowser the browser pointer must not
// be null, because QueryService calls through it; with the other offers it is not touched, so null
// will do.
class BrowserSite : public IOleClientSite {
public:
    // The container gets the site's address while the site is still being built, which works
    // because its constructor just stores the pointer. That address is fixed from then on, so a
    // site has to be used where it was built and not copied elsewhere.
    BrowserSite(Offer offer, FakeBrowser* browser) : offer_(offer), browser_(browser), container_(this) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SaveObject() override { return S_OK; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) override {
        *m = nullptr;
        return E_NOTIMPL;
    }
    // Hands out the address of the container member, again without an AddRef. It stays valid for
    // as long as the site lives.
    STDMETHODIMP GetContainer(IOleContainer** c) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

private:
    // Two COM bases mean two IUnknown parts, and the single set of overrides here serves both.
    // QueryInterface answers IID_IUnknown with the IOleContainer side, so that a caller comparing
    // identities gets the same pointer each time. Being nested, the class may read the site's
    // private offer and browser.
    class Container : public IOleContainer, public IServiceProvider {
    public:
        explicit Container(BrowserSite* site) : site_(site) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
        STDMETHODIMP EnumObjects(DWORD, IEnumUnknown**) override { return E_NOTIMPL; }
        STDMETHODIMP LockContainer(BOOL) override { return S_OK; }
        // Clears the out pointer first, then passes the requested interface on to the browser's
        // QueryInterface, so a known service with an unknown interface still fails.
        STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override;

    private:
        // Not owned. The container is a member of this very site, so the pointer can't outlive its
        // target.
        BrowserSite* site_;
    };

    Offer offer_;
    FakeBrowser* browser_;
    Container container_;
};

}  // namespace quillon_test
