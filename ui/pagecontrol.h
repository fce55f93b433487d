// Page control: tabs, each showing one sheet of controls.
#pragma once
#include <functional>
#include <vector>

#include "ui/customcontrol.h"

class TPageControl;

class TTabSheet : public TCustomControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pc);
  int PageIndex() const;
  void SetCaption(const std::string& s) override;
  void SetVisible(bool v) override;
  TNotifyEvent OnShow, OnHide;

 protected:
  void CreateHandle() override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool shown_ = false;
};

// Its tabs always all show: when they are too wide for one row they are
// packed tighter, then wrapped into rows (the sheets shrink to what is left).
class TPageControl : public TControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Pages(int i) const { return pages_.at(static_cast<size_t>(i)); }
  TTabSheet* ActivePage() const;
  // Setting the page from code raises no OnChanging or OnChange.
  void SetActivePage(TTabSheet* p);
  int ActivePageIndex() const;
  void SetActivePageIndex(int i);
  TNotifyEvent OnChange;
  std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;
  // Set before the pages are added: a page's window and its controls'
  // windows are made when it is first shown. Until then its controls keep
  // what is set on them and give it back, without windows; a dialog of many
  // pages then opens (and closes) at the cost of the pages the operator saw.
  bool PagesMadeWhenShown = false;

 protected:
  void GetCreateParams(CreateParams& p) override;
  void HandleCreated() override;
  bool NotifyNotify(NMHDR* hdr, LRESULT& result) override;
  void WndProc(TMessage& m) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* p);
  void RemovePage(TTabSheet* p);
  void LayoutSheets();
  void FitTabs();
  void ShowSheet(int index);
  std::vector<TTabSheet*> pages_;
  int active_ = -1;
  bool fitting_ = false;
};
