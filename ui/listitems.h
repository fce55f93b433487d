// Items of a list box or combo box: kept in the window once it exists.
//
// The texts are also kept here and read from this copy: wine converts an
// item's text between its ANSI and UTF-16 forms through a stack buffer of 512
// characters, so reading a longer item back from the window overruns it.
#pragma once
#include <string>
#include <vector>

#include "ui/classes.h"

class TControl;

struct TListMessages {
  UINT add, insert, remove, getText, getTextLen, getCount, setData, getData, reset;
};

class TListControlItems : public TStrings {
 public:
  TListControlItems(TControl* owner, const TListMessages& msgs) : owner_(owner), m_(msgs) {}
  int Count() const override;
  std::string Get(int i) const override;
  void Put(int i, const std::string& s) override;
  void* GetObject(int i) const override;
  void PutObject(int i, void* obj) override;
  void Insert(int i, const std::string& s) override;
  void Delete(int i) override;
  void Clear() override;
  // The window was created or is about to go: move the items across.
  void PushToWindow(HWND h);
  void PullFromWindow(HWND h);

 private:
  HWND Wnd() const;
  TControl* owner_;
  TListMessages m_;
  TStringList cache_;                // before the window exists
  std::vector<std::string> texts_;   // the window's item texts, in its order
};
