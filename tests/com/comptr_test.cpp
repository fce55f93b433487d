// The COM pointer's one ownership rule, counted on a fake object: every way
// in and out leaves exactly the references it says.
#include <gtest/gtest.h>

#include <utility>

#include "com/comptr.h"

namespace {

using com::ComPtr;

// Counts its references; answers IUnknown and IPersist, nothing else.
class Counted final : public IPersist {
public:
    // Starts at 1, the reference the test itself holds. The object lives on the test's stack, so
    // Release only counts and deletes nothing, and the count can still be read after the pointers
    // are gone.
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPersist) {
            *out = static_cast<IPersist*>(this);
            // The receiver of a successful query owns this reference, so As and PutVoid each show
            // up as one more in refs.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetClassID(CLSID* id) override {
        *id = CLSID_NULL;
        return S_OK;
    }
};

// An API that hands out a new reference through an out-parameter.
HRESULT HandOut(Counted* obj, IPersist** out) {
    obj->AddRef();
    *out = obj;
    return S_OK;
}

TEST(ComPtr, AdoptTakesTheCallersReferenceAndShareAddsOne) {
    Counted obj;
    {
        // Adopt takes over the reference obj started with, so the count stays at 1.
        auto a = ComPtr<IPersist>::Adopt(&obj);
        EXPECT_EQ(1u, obj.refs);
        EXPECT_EQ(&obj, a.Get());
        {
            auto s = ComPtr<IPersist>::Share(&obj);
            EXPECT_EQ(2u, obj.refs);
        }
        EXPECT_EQ(1u, obj.refs);
        // Without this the block's end would take the count to 0. With it the count goes to 2, and
        // a's destructor brings it back to the test's own 1.
        obj.AddRef();  // the reference a will give back
    }
    EXPECT_EQ(1u, obj.refs);
    EXPECT_FALSE(ComPtr<IPersist>::Share(nullptr));
    EXPECT_FALSE(ComPtr<IPersist>::Adopt(nullptr));
}

TEST(ComPtr, CopyAddsMoveCarries) {
    Counted obj;
    auto a = ComPtr<IPersist>::Share(&obj);
    ASSERT_EQ(2u, obj.refs);
    {
        ComPtr<IPersist> b = a;
        EXPECT_EQ(3u, obj.refs);
        ComPtr<IPersist> c = std::move(b);
        EXPECT_EQ(3u, obj.refs);
        EXPECT_FALSE(b);
        ComPtr<IPersist> d;
        d = c;
        EXPECT_EQ(4u, obj.refs);
        d = std::move(c);  // d's old reference goes, c's comes
        EXPECT_EQ(3u, obj.refs);
        ComPtr<IPersist>& same = d;
        // Self-assignment must leave the three references alone: the test's, a's and d's.
        d = same;
        EXPECT_EQ(3u, obj.refs);
        d = nullptr;
        EXPECT_EQ(2u, obj.refs);
    }
    // The moves emptied b and c and the null assignment emptied d, so their destructors have
    // nothing left to release.
    EXPECT_EQ(2u, obj.refs);
    a.Reset();
    EXPECT_EQ(1u, obj.refs);
    EXPECT_FALSE(a);
}

TEST(ComPtr, PutReleasesWhatIsHeldAndTakesTheHandedOutReference) {
    Counted obj;
    ComPtr<IPersist> p;
    ASSERT_EQ(S_OK, HandOut(&obj, p.Put()));
    EXPECT_EQ(2u, obj.refs);
    // p already holds a reference here. Put drops it (2 to 1) before HandOut adds the new one (1
    // to 2); a leaked reference would show as 3.
    ASSERT_EQ(S_OK, HandOut(&obj, p.Put()));
    EXPECT_EQ(2u, obj.refs);
    ASSERT_EQ(S_OK, obj.QueryInterface(IID_IPersist, p.PutVoid()));
    EXPECT_EQ(2u, obj.refs);
    p.Reset();
    EXPECT_EQ(1u, obj.refs);
}

TEST(ComPtr, DetachAndCopyOutHandOverReferences) {
    Counted obj;
    auto p = ComPtr<IPersist>::Share(&obj);
    IPersist* out = p.CopyOut();
    EXPECT_EQ(&obj, out);
    EXPECT_EQ(3u, obj.refs);
    out->Release();
    // Detach empties p without releasing, so the count stays at 2 and raw has to be released by
    // hand.
    IPersist* raw = p.Detach();
    EXPECT_FALSE(p);
    EXPECT_EQ(2u, obj.refs);
    raw->Release();
    EXPECT_EQ(1u, obj.refs);
    EXPECT_EQ(nullptr, ComPtr<IPersist>().CopyOut());
}

TEST(ComPtr, AsQueriesForAnotherInterface) {
    Counted obj;
    auto p = ComPtr<IPersist>::Share(&obj);
    {
        ComPtr<IUnknown> u = p.As<IUnknown>(IID_IUnknown);
        EXPECT_TRUE(u);
        EXPECT_EQ(3u, obj.refs);
        ComPtr<IStream> none = p.As<IStream>(IID_IStream);
        EXPECT_FALSE(none);
        EXPECT_EQ(3u, obj.refs);

        ComPtr<IPersist> again;
        // This form reports the HRESULT and fills a pointer. The fourth reference is again's,
        // beside those of the test, p and u.
        EXPECT_EQ(S_OK, u.As(IID_IPersist, &again));
        EXPECT_EQ(4u, obj.refs);
        EXPECT_EQ(S_OK, u.As(IID_IPersist, &again));  // the old one is released first
        EXPECT_EQ(4u, obj.refs);
        ComPtr<IStream> stream;
        EXPECT_EQ(E_NOINTERFACE, u.As(IID_IStream, &stream));
        EXPECT_FALSE(stream);
        EXPECT_EQ(4u, obj.refs);
    }
    EXPECT_EQ(2u, obj.refs);
    ComPtr<IPersist> empty;
    ComPtr<IUnknown> out;
    // With no object to query, the HRESULT form answers E_POINTER and the returning form gives an
    // empty pointer.
    EXPECT_EQ(E_POINTER, empty.As(IID_IUnknown, &out));
    EXPECT_FALSE(empty.As<IUnknown>(IID_IUnknown));
}

}  // namespace
