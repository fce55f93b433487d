// SetIEFullScreen as a page in a web browser calls it: the control finds the
// browser through the container of its client site and sets the browser's
// tool bar and full screen; the browser here notes what it is asked.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/comptr.h"
#include "tests/control/fake_browser.h"
#include "tests/control/testsite.h"
#include "tests/support/hresult.h"

using namespace quillon_test;

namespace {

constexpr DISPID kSetIEFullScreen = 3;

// A control as a script host has it: a client site, no window.
class SitedControl {
public:
    // A failed creation returns early and leaves dispatch_ empty, which Ok() reports. The site is
    // set before the dispatch interface is fetched, so it is in place by the first call.
    explicit SitedControl(IOleClientSite* site) {
        if (FAILED(CreateControl(IID_IOleObject, object_.PutVoid()))) return;
        if (site) object_->SetClientSite(site);
        object_->QueryInterface(IID_IDispatch, dispatch_.PutVoid());
    }
    // Closes first, then takes the site away, so the control lets go of it while it still exists.
    // The tests declare the site before the control, and the reverse order of destruction keeps
    // this true.
    ~SitedControl() {
        if (object_) {
            object_->Close(OLECLOSE_NOSAVE);
            object_->SetClientSite(nullptr);
        }
    }
    bool Ok() const { return dispatch_.Get() != nullptr; }
    // The method's long result; -9999 when the call itself failed.
    long SetIEFullScreen(long full) {
        VARIANT arg = Long(full);
        DISPPARAMS params{&arg, nullptr, 1, 0};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr =
            dispatch_->Invoke(kSetIEFullScreen, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        // A call that succeeds but answers with another type than VT_I4 also counts as failed, so
        // -9999 can't be confused with the method's own 0 or -1.
        const long value = SUCCEEDED(hr) && V_VT(&result) == VT_I4 ? V_I4(&result) : -9999;
        VariantClear(&result);
        return value;
    }

private:
    com::ComPtr<IOleObject> object_;
    com::ComPtr<IDispatch> dispatch_;
};

class BrowserFullScreen : public ::testing::Test {
protected:
    // S_OK is demanded, not S_FALSE: a thread still initialised by an earlier test fails here.
    void SetUp() override { ASSERT_HR(S_OK, OleInitialize(nullptr)); }
    void TearDown() override { OleUninitialize(); }
};

TEST_F(BrowserFullScreen, TheControlSetsTheBrowserOfItsContainer) {
    struct Case {
        const char* what;
        Offer offer;
        long full;
        HRESULT tool_bar_answer;
        HRESULT full_screen_answer;
        // 0 when the browser took every setting asked of it, -1 when a step failed or no browser
        // was found.
        long want;
        std::vector<std::string> calls;
    };
    // Order matters in the expected calls. Leaving full screen with a refused tool bar ends after
    // "ToolBar 1", so the full screen setting isn't tried. Entering it makes no tool bar call at
    // all.
    const Case cases[] = {
        {"leaving full screen: the tool bar first", Offer::kBrowser, 0, S_OK, S_OK, 0,
         {"ToolBar 1", "FullScreen false"}},
        {"entering full screen", Offer::kBrowser, 1, S_OK, S_OK, 0, {"FullScreen true"}},
        {"any flag but 0 is full screen", Offer::kBrowser, -7, S_OK, S_OK, 0, {"FullScreen true"}},
        {"the browser refuses full screen", Offer::kBrowser, 1, S_OK, E_ACCESSDENIED, -1, {"FullScreen true"}},
        {"the browser refuses leaving it", Offer::kBrowser, 0, S_OK, E_FAIL, -1, {"ToolBar 1", "FullScreen false"}},
        {"the browser refuses the tool bar", Offer::kBrowser, 0, E_FAIL, S_OK, -1, {"ToolBar 1"}},
        {"services without a browser", Offer::kOtherService, 0, S_OK, S_OK, -1, {}},
        {"a container without services", Offer::kNoServices, 1, S_OK, S_OK, -1, {}},
        {"a site without a container", Offer::kNoContainer, 0, S_OK, S_OK, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBrowser browser;
        browser.tool_bar_answer = c.tool_bar_answer;
        browser.full_screen_answer = c.full_screen_answer;
        BrowserSite site(c.offer, &browser);
        SitedControl control(&site);
        ASSERT_TRUE(control.Ok());
        EXPECT_EQ(control.SetIEFullScreen(c.full), c.want);
        EXPECT_EQ(browser.calls, c.calls);
    }
}

TEST_F(BrowserFullScreen, WithoutAClientSiteThereIsNoBrowser) {
    // With a null site SitedControl skips SetClientSite, so the search has no place to start from.
    // Both flags must give -1.
    SitedControl control(nullptr);
    ASSERT_TRUE(control.Ok());
    EXPECT_EQ(control.SetIEFullScreen(0), -1);
    EXPECT_EQ(control.SetIEFullScreen(1), -1);
}

}  // namespace
