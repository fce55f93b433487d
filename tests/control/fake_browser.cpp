/*
 * Lets code under test walk from a client site to a browser as it would inside a page:
 * GetContainer, then a query for IServiceProvider, then QueryService, which ends in the browser's
 * own QueryInterface. The site's Offer value decides at which step the walk fails. A browser that
 * is reached adds a line of text for a toolbar or full-screen call and answers with a preset
 * HRESULT.
 */
#include "tests/control/fake_browser.h"

#include <shlguid.h>

namespace quillon_test {

STDMETHODIMP FakeBrowser::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser || iid == IID_IWebBrowserApp ||
        iid == IID_IWebBrowser2) {
        *out = static_cast<IWebBrowser2*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP FakeBrowser::put_ToolBar(int value) {
    calls.push_back("ToolBar " + std::to_string(value));
    return tool_bar_answer;
}

STDMETHODIMP FakeBrowser::put_FullScreen(VARIANT_BOOL full) {
    // VARIANT_TRUE is -1, so a caller passing a plain 1 matches neither constant and is noted as
    // "FullScreen 1", which a comparison with "FullScreen true" catches.
    const std::string value = full == VARIANT_TRUE ? "true" : full == VARIANT_FALSE ? "false" : std::to_string(full);
    calls.push_back("FullScreen " + value);
    return full_screen_answer;
}

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        *out = static_cast<IOleClientSite*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::GetContainer(IOleContainer** c) {
    if (offer_ == Offer::kNoContainer) {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    *c = &container_;
    return S_OK;
}

STDMETHODIMP BrowserSite::Container::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IParseDisplayName || iid == IID_IOleContainer) {
        *out = static_cast<IOleContainer*>(this);
        return S_OK;
    }
    if (iid == IID_IServiceProvider && site_->offer_ != Offer::kNoServices) {
        *out = static_cast<IServiceProvider*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::Container::QueryService(REFGUID service, REFIID iid, void** out) {
    *out = nullptr;
    // The out pointer is already null here, so both refusals leave the caller nothing to release.
    if (site_->offer_ != Offer::kBrowser || service != SID_SWebBrowserApp) return E_NOINTERFACE;
    return site_->browser_->QueryInterface(iid, out);
}

}  // namespace quillon_test
