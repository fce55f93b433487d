/*
 * Pairs a Win32 tab strip with one child window for each page. The order of pages_ matches the
 * order of the tabs, and active_ is the index of the page shown, or -1. Choices from code and
 * clicks on the strip both end in ShowSheet, which shows one page and hides the rest; OnChanging
 * and OnChange run only for the strip's own notifications. Whenever captions, font or size change,
 * the tabs are fitted first and the pages then laid out in the space left.
 */
#include "ui/pagecontrol.h"

#include <algorithm>

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner, "TTabSheet") {
  // Starts hidden, so that the first ShowSheet sees a change and runs OnShow.
  visible_ = false;
  clickOnMouseUp_ = false;
}

TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc) {
  if (pc == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage(this);
  // Set before InsertPage gives the page its parent, because CreateHandle looks at pageControl_ to
  // decide whether to wait.
  pageControl_ = pc;
  if (pc) pc->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  auto& p = pageControl_->pages_;
  return static_cast<int>(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetCaption(const std::string& s) {
  TCustomControl::SetCaption(s);
  if (pageControl_ && pageControl_->HandleAllocated()) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption_.c_str());
    SendMessageA(pageControl_->Handle(), TCM_SETITEMA, static_cast<WPARAM>(PageIndex()),
                 reinterpret_cast<LPARAM>(&item));
    // A longer or shorter caption can change whether the tabs fit in one row.
    pageControl_->FitTabs();
  }
}

// With PagesMadeWhenShown, a page gets no window until it is first shown; SetVisible makes it
// then.
void TTabSheet::CreateHandle() {
  if (!shown_ && !visible_ && pageControl_ && pageControl_->PagesMadeWhenShown) return;
  TCustomControl::CreateHandle();
}

void TTabSheet::SetVisible(bool v) {
  if (v && !shown_) {
    // Set before CreateHandle, whose test would otherwise return without making the window. Hiding
    // the page later does not clear shown_.
    shown_ = true;
    visible_ = true;
    if (!hwnd_ && parent_ && parent_->HandleAllocated()) CreateHandle();
  }
  TCustomControl::SetVisible(v);
}

TPageControl::TPageControl(TComponent* AOwner) : TControl(AOwner) {
  width_ = 289;
  height_ = 193;
  tabStop_ = true;
}

TPageControl::~TPageControl() {
  // Pages destroyed after this must not call RemovePage on a control that is gone.
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
}

void TPageControl::GetCreateParams(CreateParams& p) {
  p.className = WC_TABCONTROLA;
  p.style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  // Lets the Tab key move into the controls on the pages.
  p.exStyle = WS_EX_CONTROLPARENT;
}

void TPageControl::HandleCreated() {
  // Pages added before the window existed get their tabs now, in the same order.
  for (size_t i = 0; i < pages_.size(); ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    std::string text = pages_[i]->Caption();
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(hwnd_, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  if (active_ < 0 && !pages_.empty()) active_ = 0;
  SendMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
  FitTabs();
}

namespace {
constexpr int kTabPadding = 6, kTabPaddingTight = 2, kTabPaddingHigh = 3;

// The width the tabs take side by side, the selected one's border included.
int TabsWidth(HWND tab) {
  int sum = 0;
  const int n = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) sum += r.right - r.left;
  }
  return sum + 2;
}

void Padding(HWND tab, int horizontal) {
  SendMessageA(tab, TCM_SETPADDING, 0, MAKELPARAM(horizontal, kTabPaddingHigh));
  // The strip measures its tabs again when one of them changes.
  if (SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0) > 0) {
    char text[260] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tab, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    // Writing the first tab's own text back to it counts as such a change.
    SendMessageA(tab, TCM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
}
}  // namespace

// Every tab shows: a strip with scroll arrows hides some of its pages and
// cuts the tab at its end. Tabs too wide for one row, in the language shown,
// first give up part of their padding, then take as many rows as they need.
void TPageControl::FitTabs() {
  // fitting_ turns away a call that arrives while this one is still sending messages to the strip.
  if (!hwnd_ || fitting_) return;
  fitting_ = true;
  RECT rc{};
  GetClientRect(hwnd_, &rc);
  const int width = rc.right - rc.left;
  const LONG style = GetWindowLongA(hwnd_, GWL_STYLE);
  const bool wasMulti = (style & TCS_MULTILINE) != 0;
  // Measured as a single row, because a strip with several rows stretches its tabs to fill them
  // and would report the wrong widths.
  if (wasMulti) SetWindowLongA(hwnd_, GWL_STYLE, style & ~TCS_MULTILINE);
  Padding(hwnd_, kTabPadding);
  // Padding counts on both sides, so each tab gives up 8 pixels. Five tabs taking 320 in a width
  // of 300 shrink to 280 and stay in one row.
  if (TabsWidth(hwnd_) > width) Padding(hwnd_, kTabPaddingTight);
  const bool multi = TabsWidth(hwnd_) > width;
  if (multi) {
    // With several rows there is no need to be tight, so the full padding returns.
    Padding(hwnd_, kTabPadding);
    SetWindowLongA(hwnd_, GWL_STYLE, GetWindowLongA(hwnd_, GWL_STYLE) | TCS_MULTILINE);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  if (multi != wasMulti) {
    // Going to or from several rows changes the height left for the pages.
    LayoutSheets();
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  fitting_ = false;
}

void TPageControl::InsertPage(TTabSheet* p) {
  pages_.push_back(p);
  if (hwnd_) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    std::string text = p->Caption();
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(hwnd_, TCM_INSERTITEMA, pages_.size() - 1, reinterpret_cast<LPARAM>(&item));
    FitTabs();
  }
  p->SetParent(this);
  LayoutSheets();
  // The first page added becomes the active one.
  if (active_ < 0) ShowSheet(0);
}

void TPageControl::RemovePage(TTabSheet* p) {
  auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it == pages_.end()) return;
  int index = static_cast<int>(it - pages_.begin());
  pages_.erase(it);
  if (hwnd_) SendMessageA(hwnd_, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
  if (index == active_) {
    active_ = -1;
    // The page that moved into the gap is shown, or the new last one. With three pages, removing
    // active page 1 shows the old page 2, now at 1; removing active page 2 shows page 1.
    if (!pages_.empty()) ShowSheet(std::min(index, PageCount() - 1));
  } else if (index < active_) {
    // The same page stays shown; only its index moves down.
    --active_;
  }
}

void TPageControl::LayoutSheets() {
  if (!hwnd_) return;
  RECT rc;
  GetClientRect(hwnd_, &rc);
  // FALSE turns the window's rectangle into the area left below or beside the tabs.
  SendMessageA(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  for (TTabSheet* p : pages_) p->SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

void TPageControl::ShowSheet(int index) {
  if (index < 0 || index >= PageCount()) return;
  int old = active_;
  active_ = index;
  // Setting the selection by message sends no TCN_SELCHANGE, so this neither calls itself again
  // nor runs OnChange.
  if (hwnd_) SendMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  for (int i = 0; i < PageCount(); ++i) {
    TTabSheet* p = pages_[static_cast<size_t>(i)];
    bool show = i == index;
    // A page already in the right state is left alone, so showing the active page again runs no
    // OnShow.
    if (p->Visible() == show) continue;
    p->SetVisible(show);
    if (show && p->OnShow) p->OnShow(p);
    if (!show && i == old && p->OnHide) p->OnHide(p);
  }
}

TTabSheet* TPageControl::ActivePage() const {
  return active_ >= 0 && active_ < PageCount() ? pages_[static_cast<size_t>(active_)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* p) {
  auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it != pages_.end()) ShowSheet(static_cast<int>(it - pages_.begin()));
}

int TPageControl::ActivePageIndex() const { return active_; }

void TPageControl::SetActivePageIndex(int i) { ShowSheet(i); }

bool TPageControl::NotifyNotify(NMHDR* hdr, LRESULT& result) {
  if (hdr->code == TCN_SELCHANGING) {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    // The strip reads TRUE as a refusal, the opposite of allow.
    result = allow ? FALSE : TRUE;
    // wine's tab control marks the tab asked for even when the change is
    // refused: the strip is put back on the page shown, so that the next
    // choice of that tab is a change again.
    if (!allow && hwnd_) PostMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
    return true;
  }
  if (hdr->code == TCN_SELCHANGE) {
    // The strip has already moved its selection by now, so the new index is read from it. The
    // pages are switched before OnChange runs, so the handler sees the new active page.
    ShowSheet(static_cast<int>(SendMessageA(hwnd_, TCM_GETCURSEL, 0, 0)));
    if (OnChange) OnChange(this);
    result = 0;
    return true;
  }
  return false;
}

void TPageControl::WndProc(TMessage& m) {
  TControl::WndProc(m);
  // A move without a change of size cannot alter the fit. Fitting comes before the layout, since
  // the number of rows decides where the pages go.
  if (m.Msg == WM_SETFONT || (m.Msg == WM_WINDOWPOSCHANGED &&
                              !(reinterpret_cast<WINDOWPOS*>(m.LParam)->flags & SWP_NOSIZE)))
    FitTabs();
  if (m.Msg == WM_WINDOWPOSCHANGED || m.Msg == WM_SETFONT) LayoutSheets();
}
