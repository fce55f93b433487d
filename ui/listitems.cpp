/*
 * Serves one list of texts and objects from two places: a plain string list until the owner's
 * window exists, and the window itself afterwards. Each public call asks Wnd() which of the two
 * applies. PushToWindow and PullFromWindow move everything across when that changes, and the side
 * moved from is emptied. While the window exists, texts_ mirrors its texts in the same order, and
 * the objects are held only as the window's item data.
 */
#include "ui/listitems.h"

#include <stdexcept>

#include "ui/control.h"

namespace {

// An item's text as the window has it, for items not added through this class.
std::string ItemText(HWND h, const TListMessages& m, int i) {
  const LRESULT n = SendMessageA(h, m.getTextLen, static_cast<WPARAM>(i), 0);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  const LRESULT got = SendMessageA(h, m.getText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s[0]));
  s.resize(static_cast<size_t>(got > 0 && got <= n ? got : 0));
  return s;
}

}  // namespace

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
  // The copy counts only when it has as many texts as the window has rows. With 5 rows and 4
  // texts, a row came in by another way, so the text is read from the window.
  if (texts_.size() == static_cast<size_t>(Count())) return texts_[static_cast<size_t>(i)];
  return ItemText(h, m_, i);
}

void TListControlItems::Put(int i, const std::string& s) {
  HWND h = Wnd();
  if (!h) {
    cache_.Put(i, s);
    return;
  }
  // The text is replaced by deleting the row and inserting a new one, which loses the item data,
  // so the object is fetched first and put back last.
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
  const LRESULT at = SendMessageA(h, m_.insert, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.c_str()));
  // A negative result means the window refused the row, and the copy then stays as it is. The
  // upper bound keeps the insertion inside a copy that is shorter than the window's list.
  if (at >= 0 && static_cast<size_t>(at) <= texts_.size()) texts_.insert(texts_.begin() + at, s);
}

void TListControlItems::Delete(int i) {
  HWND h = Wnd();
  if (!h) {
    cache_.Delete(i);
    return;
  }
  if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
  SendMessageA(h, m_.remove, static_cast<WPARAM>(i), 0);
  if (static_cast<size_t>(i) < texts_.size()) texts_.erase(texts_.begin() + i);
}

void TListControlItems::Clear() {
  HWND h = Wnd();
  if (!h) {
    cache_.Clear();
    return;
  }
  SendMessageA(h, m_.reset, 0, 0);
  texts_.clear();
}

void TListControlItems::PushToWindow(HWND h) {
  texts_.clear();
  for (int i = 0; i < cache_.Count(); ++i) {
    texts_.push_back(cache_.Get(i));
    // Inserting at a given index keeps the cached order and makes sure the next message sets the
    // data of this same row.
    SendMessageA(h, m_.insert, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(cache_.Get(i).c_str()));
    SendMessageA(h, m_.setData, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(cache_.GetObject(i)));
  }
  cache_.Clear();
}

void TListControlItems::PullFromWindow(HWND h) {
  cache_.Clear();
  LRESULT n = SendMessageA(h, m_.getCount, 0, 0);
  // Decided once for the whole list; a failed count is taken as 0, and the loop then copies
  // nothing.
  const bool kept = texts_.size() == static_cast<size_t>(n < 0 ? 0 : n);
  for (int i = 0; i < n; ++i) {
    void* obj = reinterpret_cast<void*>(SendMessageA(h, m_.getData, static_cast<WPARAM>(i), 0));
    cache_.AddObject(kept ? texts_[static_cast<size_t>(i)] : ItemText(h, m_, i), obj);
  }
  texts_.clear();
}
