/*
 * Implements object release, component ownership and string lists. A component enters its owner's
 * list on construction and leaves it on destruction, so freeing an owner frees what it still
 * holds. The TStrings helpers work only through the virtual calls, so a subclass with other
 * storage gets them too; TStringList keeps its items in a vector and checks indexes through At.
 */
#include "base/classes.h"

#include "base/win.h"

#include <algorithm>
#include <stdexcept>

// Null is accepted and ignored. The hook must run before delete, because virtual calls no longer
// reach derived classes once their destructors have run.
void Free(TObject* obj) {
  if (!obj) return;
  obj->BeforeDestruction();
  delete obj;
}

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->Insert(this);
}

TComponent::~TComponent() {
  // Children go first, while components_ still exists, since each child's destructor calls back
  // into Remove.
  DestroyComponents();
  if (owner_) owner_->Remove(this);
}

void TComponent::DestroyComponents() {
  // Takes the last entry afresh each round, as a child's hook or destructor may change the list;
  // an iterator would not survive that.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Free() removes c from the list through its destructor.
    c->BeforeDestruction();
    delete c;
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_)
    if (c->Name == name) return c;
  return nullptr;
}

void TComponent::Insert(TComponent* c) { components_.push_back(c); }

void TComponent::Remove(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
}

int TStrings::Add(const std::string& s) {
  int i = Count();
  Insert(i, s);
  return i;
}

int TStrings::AddObject(const std::string& s, void* obj) {
  int i = Add(s);
  PutObject(i, obj);
  return i;
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i) == s) return i;
  return -1;
}

// Object pointers are copied as they are, so both lists then point to the same objects.
void TStrings::Assign(const TStrings& other) {
  Clear();
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
}

std::string TStrings::Text() const {
  std::string t;
  for (int i = 0; i < Count(); ++i) t += Get(i) + "\r\n";
  return t;
}

// CR LF, a lone CR and a lone LF each end one line. "a\r\n\r\nb" gives "a", "" and "b"; a line end
// at the very end adds no empty line, so what Text() returns splits back into the same lines.
void TStrings::SetText(const std::string& text) {
  Clear();
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find_first_of("\r\n", b);
    if (e == std::string::npos) e = text.size();
    Add(text.substr(b, e - b));
    if (e < text.size() && text[e] == '\r') ++e;
    if (e < text.size() && text[e] == '\n') ++e;
    b = e;
  }
}

std::string TStrings::Names(int i) const {
  std::string s = Get(i);
  size_t p = s.find('=');
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

// The first matching line wins, case counts, and the value runs from the first '=': "a=b=c" gives
// "b=c" for "a". A missing name and an empty value both return an empty string.
std::string TStrings::Values(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string s = Get(i);
    size_t p = s.find('=');
    if (p != std::string::npos && s.compare(0, p, name) == 0 && p == name.size())
      return s.substr(p + 1);
  }
  return {};
}

const TStringList::Item& TStringList::At(int i) const {
  if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
  return items_[static_cast<size_t>(i)];
}

std::string TStringList::Get(int i) const { return At(i).s; }
void* TStringList::GetObject(int i) const { return At(i).obj; }
void TStringList::Put(int i, const std::string& s) { const_cast<Item&>(At(i)).s = s; }
void TStringList::PutObject(int i, void* obj) { const_cast<Item&>(At(i)).obj = obj; }

void TStringList::Insert(int i, const std::string& s) {
  // i equal to Count() is allowed here, unlike in At, because Add appends that way.
  if (i < 0 || i > Count()) throw std::out_of_range("list index out of bounds");
  items_.insert(items_.begin() + i, Item{s, nullptr});
}

void TStringList::Delete(int i) {
  // Called only for its range check, which throws before erase could get a bad iterator.
  At(i);
  items_.erase(items_.begin() + i);
}

void TStringList::Sort() {
  // Texts that differ only in case compare equal and keep their order; each object pointer moves
  // with its text.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return lstrcmpiA(a.s.c_str(), b.s.c_str()) < 0; });
}
