/*
 * Implements a COM property page that shows a fixed dialog and edits nothing; the objects a frame
 * hands it are ignored. One window handle carries its state: activation creates the dialog,
 * showing and moving act on it only while it exists, and deactivation or the last release destroys
 * it. Each page also counts in the module's live objects, which keeps the module loaded while a
 * page is held.
 */
#include "control/proppage.h"

#include <cstring>
#include <string>

#include "control/module.h"
#include "control/quillon_ids.h"

namespace quillon {
namespace {
// Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus; other messages get
// its default handling.
INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Copies the text, NUL included, into task memory that the receiver frees with CoTaskMemFree; null
// when the allocation fails.
LPOLESTR TaskText(const std::wstring& text) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return out;
}
}  // namespace

QuillonPropPage::QuillonPropPage() { ObjectCreated(); }

QuillonPropPage::~QuillonPropPage() {
    if (dialog_) DestroyWindow(dialog_);
    ObjectDestroyed();
}

STDMETHODIMP QuillonPropPage::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPropertyPage) {
        *out = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) QuillonPropPage::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) QuillonPropPage::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
}

STDMETHODIMP QuillonPropPage::SetPageSite(IPropertyPageSite* site) {
    site_ = com::ComPtr<IPropertyPageSite>::Share(site);
    return S_OK;
}

STDMETHODIMP QuillonPropPage::Activate(HWND parent, LPCRECT rect, BOOL) {
    // A second activation without Deactivate is refused, as it would overwrite the handle of the
    // live dialog.
    if (dialog_) return E_UNEXPECTED;
    dialog_ = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(kIddPage), parent, PageProc, 0);
    if (dialog_ == nullptr) return E_FAIL;
    if (rect) Move(rect);
    return S_OK;
}

STDMETHODIMP QuillonPropPage::Deactivate() {
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
    return S_OK;
}

STDMETHODIMP QuillonPropPage::GetPageInfo(PROPPAGEINFO* info) {
    if (info == nullptr) return E_POINTER;
    info->cb = sizeof *info;
    info->pszTitle = TaskText(LoadText(kIdsPageCaption));
    // 250 x 62 dialog units in pixels.
    RECT units{0, 0, 250, 62};
    // Dialog units depend on the dialog's font, so a parentless dialog is created just to convert
    // them. If that fails, the size stays 250 by 62.
    HWND probe = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(kIddPage), nullptr, PageProc, 0);
    if (probe) {
        MapDialogRect(probe, &units);
        DestroyWindow(probe);
    }
    info->size = {units.right, units.bottom};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP QuillonPropPage::SetObjects(ULONG, IUnknown**) { return S_OK; }

STDMETHODIMP QuillonPropPage::Show(UINT command) {
    if (dialog_) ShowWindow(dialog_, int(command));
    return S_OK;
}

STDMETHODIMP QuillonPropPage::Move(LPCRECT rect) {
    if (rect == nullptr) return E_POINTER;
    // MoveWindow wants a width and height: left 10 and right 260 give 250.
    if (dialog_) MoveWindow(dialog_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

}  // namespace quillon
