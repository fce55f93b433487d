#include "ui/listitems.h"

#include <stdexcept>

#include "ui/control.h"

HWND TListControlItems::Wnd() const { return owner_->HandleAllocated() ? owner_->Handle() : nullptr; }

int TListControlItems::Count() const {
  HWND h = Wnd();
  if (!h) return cache_.Count();
  LRESULT n = SendMessageA(h, m_.getCount, 0, 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

std::string TListControlItems::Get(int i) const {
  HWND h = Wnd();
  if (!h) return cache_.Get(i);
  if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
  LRESULT n = SendMessageA(h, m_.getTextLen, static_cast<WPARAM>(i), 0);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = SendMessageA(h, m_.getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return s;
}

void TListControlItems::Put(int i, const std::string& s) {
  HWND h = Wnd();
  if (!h) {
    cache_.Put(i, s);
    return;
  }
  void* obj = GetObject(i);
  Delete(i);
  Insert(i, s);
  PutObject(i, obj);
}

void* TListControlItems::GetObject(int i) const {
  HWND h = Wnd();
  if (!h) return cache_.GetObject(i);
  if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
  return reinterpret_cast<void*>(SendMessageA(h, m_.getData, static_cast<WPARAM>(i), 0));
}

void TListControlItems::PutObject(int i, void* obj) {
  HWND h = Wnd();
  if (!h) {
    cache_.PutObject(i, obj);
    return;
  }
  SendMessageA(h, m_.setData, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(obj));
}

void TListControlItems::Insert(int i, const std::string& s) {
  HWND h = Wnd();
  if (!h) {
    cache_.Insert(i, s);
    return;
  }
  if (i < 0 || i > Count()) throw std::out_of_range("list index out of bounds");
  SendMessageA(h, m_.insert, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.c_str()));
}

void TListControlItems::Delete(int i) {
  HWND h = Wnd();
  if (!h) {
    cache_.Delete(i);
    return;
  }
  if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
  SendMessageA(h, m_.remove, static_cast<WPARAM>(i), 0);
}

void TListControlItems::Clear() {
  HWND h = Wnd();
  if (!h) cache_.Clear();
  else SendMessageA(h, m_.reset, 0, 0);
}

void TListControlItems::PushToWindow(HWND h) {
  for (int i = 0; i < cache_.Count(); ++i) {
    SendMessageA(h, m_.insert, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(cache_.Get(i).c_str()));
    SendMessageA(h, m_.setData, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(cache_.GetObject(i)));
  }
  cache_.Clear();
}

void TListControlItems::PullFromWindow(HWND h) {
  cache_.Clear();
  LRESULT n = SendMessageA(h, m_.getCount, 0, 0);
  for (int i = 0; i < n; ++i) {
    LRESULT len = SendMessageA(h, m_.getTextLen, static_cast<WPARAM>(i), 0);
    std::string s(static_cast<size_t>(len > 0 ? len : 0) + 1, '\0');
    LRESULT got = SendMessageA(h, m_.getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s[0]));
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    cache_.AddObject(s, reinterpret_cast<void*>(SendMessageA(h, m_.getData, static_cast<WPARAM>(i), 0)));
  }
}
