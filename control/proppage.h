// The control's one property page: dialog 200, which shows a text and
// changes no property.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include "com/comptr.h"

namespace quillon {

// Lives on the heap and deletes itself at the last Release, so it must be let go through Release
// and not by delete.
class QuillonPropPage : public IPropertyPage {
public:
    QuillonPropPage();
    virtual ~QuillonPropPage();
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override;
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override;
    STDMETHODIMP SetObjects(ULONG count, IUnknown** objects) override;
    STDMETHODIMP Show(UINT command) override;
    STDMETHODIMP Move(LPCRECT rect) override;
    // The page holds no edits, so it is never dirty and Apply has nothing to write.
    STDMETHODIMP IsPageDirty() override { return S_FALSE; }
    STDMETHODIMP Apply() override { return S_OK; }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    // Starts at 1 for the creator; the class factory releases that one after QueryInterface.
    LONG refs_ = 1;
    // Null while the page is not active.
    HWND dialog_ = nullptr;
    com::ComPtr<IPropertyPageSite> site_;
};

}  // namespace quillon
