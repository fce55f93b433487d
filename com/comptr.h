// Owning pointer to a COM interface: it holds one reference and releases it
// on scope exit. A raw pointer comes in only through a named door, so the
// reader sees whose reference it is:
//   Adopt(p)  takes the reference the caller owns (a new object, a pointer
//             from an API that hands one out);
//   Share(p)  adds a reference of its own (an argument, a pointer we keep);
//   Put()     fills an out-parameter of an API that hands a reference out;
//   CopyOut() hands a new reference to our own out-parameter.
#pragma once
#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <utility>

namespace com {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    static ComPtr Adopt(T* p) {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    static ComPtr Share(T* p) {
        if (p) p->AddRef();
        return Adopt(p);
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // For out-parameters: releases what is held and hands out the slot.
    T** Put() {
        Reset();
        return &p_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    void Reset() {
        T* p = std::exchange(p_, nullptr);
        if (p) p->Release();
    }
    // Gives up the reference to the caller, who then owns it.
    T* Detach() { return std::exchange(p_, nullptr); }
    T* CopyOut() const {
        if (p_) p_->AddRef();
        return p_;
    }

    // QueryInterface into out (whose old pointer is released first when
    // there is an object to ask).
    template <class U>
    HRESULT As(REFIID iid, ComPtr<U>* out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(iid, out->PutVoid());
    }
    // The same, null when the object lacks the interface.
    template <class U>
    ComPtr<U> As(REFIID iid) const {
        ComPtr<U> out;
        As(iid, &out);
        return out;
    }

private:
    T* p_ = nullptr;
};

}  // namespace com
