// Object, component ownership and string lists.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
  // Runs before any destructor when the object is freed through Free() or by
  // its owner: the place for handlers that still need the whole object.
  virtual void BeforeDestruction() {}
};

// Frees an object: BeforeDestruction, then delete.
void Free(TObject* obj);
template <class T>
void FreeAndNil(T*& obj) {
  T* p = obj;
  obj = nullptr;
  Free(p);
}

// A component is owned by another component, which frees it with itself
// (the last created first).
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }
  TComponent* FindComponent(const std::string& name) const;
  void DestroyComponents();

  std::string Name;
  intptr_t Tag = 0;

 private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// A list of texts, each with an optional object pointer. Controls keep their
// items in subclasses that write through to the window.
class TStrings : public TObject {
 public:
  virtual int Count() const = 0;
  virtual std::string Get(int i) const = 0;
  virtual void Put(int i, const std::string& s) = 0;
  virtual void* GetObject(int i) const = 0;
  virtual void PutObject(int i, void* obj) = 0;
  virtual void Insert(int i, const std::string& s) = 0;
  virtual void Delete(int i) = 0;
  virtual void Clear() = 0;

  int Add(const std::string& s);
  int AddObject(const std::string& s, void* obj);
  int IndexOf(const std::string& s) const;
  void Assign(const TStrings& other);
  std::string operator[](int i) const { return Get(i); }
  std::string Strings(int i) const { return Get(i); }
  // Lines joined with CR LF, as the platform's text property gives them.
  std::string Text() const;
  void SetText(const std::string& text);
  // "name=value" lines.
  std::string Names(int i) const;
  std::string Values(const std::string& name) const;
  void BeginUpdate() { ++updating_; }
  void EndUpdate() { --updating_; }

 protected:
  int updating_ = 0;
};

class TStringList : public TStrings {
 public:
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int i) const override;
  void Put(int i, const std::string& s) override;
  void* GetObject(int i) const override;
  void PutObject(int i, void* obj) override;
  void Insert(int i, const std::string& s) override;
  void Delete(int i) override;
  void Clear() override { items_.clear(); }
  void Sort();

 private:
  struct Item {
    std::string s;
    void* obj = nullptr;
  };
  const Item& At(int i) const;
  std::vector<Item> items_;
};
