// The control registered and unregistered by regsvr32, its type library as
// the registry gives it, and a script host calling it by name.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/control/quillon_pe.h"
#include "tests/control/stream_files.h"
#include "tests/support/files.h"
#include "tests/support/hresult.h"

using namespace quillon_test;

namespace {

const wchar_t kClsid[] = L"{A71093B6-3FBE-41D4-9527-936AA6FBCB89}";
const wchar_t kPage[] = L"{BA29D3EE-681A-4FB4-95BC-9FBFE077D20D}";
const wchar_t kLib[] = L"{12BDCF2C-DE12-4A22-909C-211EDCD7DFE5}";
const wchar_t kScripting[] = L"{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const wchar_t kInitializing[] = L"{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
const GUID kLibId = {0x12bdcf2c, 0xde12, 0x4a22, {0x90, 0x9c, 0x21, 0x1e, 0xdc, 0xd7, 0xdf, 0xe5}};
const GUID kDispatchId = {0xfb0f5e5c, 0x23a4, 0x42e1, {0xbc, 0x96, 0xc5, 0x95, 0x27, 0x84, 0xcf, 0xf6}};
const GUID kEventsId = {0x8bd806c3, 0x4216, 0x43f1, {0xa0, 0x91, 0xa4, 0x37, 0x49, 0xd8, 0x20, 0x8a}};
const GUID kControlClsid = {0xa71093b6, 0x3fbe, 0x41d4, {0x95, 0x27, 0x93, 0x6a, 0xa6, 0xfb, 0xcb, 0x89}};

// A value under HKEY_CLASSES_ROOT; "<none>" when the key or value is missing.
std::wstring ClassValue(const std::wstring& key, const wchar_t* name = nullptr) {
    wchar_t text[1024] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"<none>";
    return text;
}

bool ClassKeyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Each character is cut to one byte, which keeps ASCII text as it is and nothing beyond it, so
// expected texts should stay ASCII.
std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += char(c);
    return out;
}

// SetUp asks for exactly S_OK: S_FALSE would mean that COM was already initialized on this thread,
// for instance by a test that did not balance its call.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_HR(S_OK, CoInitialize(nullptr)); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(RegistrationTest, Regsvr32WritesTheKeysAndUnregisteringLeavesTheCategories) {
    ASSERT_EQ(Regsvr32(L"/s"), 0);
    ASSERT_EQ(Regsvr32(L"/s"), 0) << "registering twice";
    const std::wstring clsid = std::wstring(L"CLSID\\") + kClsid;
    const std::wstring path = ControlPath();
    struct Value {
        std::wstring key;
        const wchar_t* name;
        std::wstring want;
    };
    const Value values[] = {
        {clsid, nullptr, L"Quillon Control"},
        {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {clsid + L"\\ProgID", nullptr, L"QUILLON.QuillonCtrl.1"},
        {clsid + L"\\Control", nullptr, L""},
        {clsid + L"\\ToolboxBitmap32", nullptr, path + L", 1"},
        {clsid + L"\\MiscStatus", nullptr, L"0"},
        {clsid + L"\\MiscStatus\\1", nullptr, L"131473"},
        {clsid + L"\\TypeLib", nullptr, kLib},
        {clsid + L"\\Version", nullptr, L"1.0"},
        {L"QUILLON.QuillonCtrl.1", nullptr, L"Quillon Control"},
        {L"QUILLON.QuillonCtrl.1\\CLSID", nullptr, kClsid},
        {std::wstring(L"CLSID\\") + kPage, nullptr, L"Quillon Property Page"},
        {std::wstring(L"CLSID\\") + kPage + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {std::wstring(L"Component Categories\\") + kScripting, L"409", L"Controls safely scriptable!"},
        {std::wstring(L"Component Categories\\") + kInitializing, L"409",
         L"Controls safely initializable from persistent data!"},
    };
    for (const Value& v : values) EXPECT_EQ(Utf8(ClassValue(v.key, v.name)), Utf8(v.want)) << Utf8(v.key);
    // The server path as wine gives it back may differ in case only.
    EXPECT_EQ(lstrcmpiW(ClassValue(clsid + L"\\InprocServer32").c_str(), path.c_str()), 0);
    EXPECT_TRUE(ClassKeyExists(clsid + L"\\Implemented Categories\\" + kScripting));
    EXPECT_TRUE(ClassKeyExists(clsid + L"\\Implemented Categories\\" + kInitializing));
    CLSID found{};
    EXPECT_HR(S_OK, CLSIDFromProgID(L"QUILLON.QuillonCtrl.1", &found));
    EXPECT_TRUE(IsEqualGUID(found, kControlClsid));
    ITypeLib* lib = nullptr;
    EXPECT_HR(S_OK, LoadRegTypeLib(kLibId, 1, 0, 0x409, &lib));
    if (lib) lib->Release();

    // Unregistering has to take away the class, the page, the ProgID and the type library but
    // leave both category keys, because other controls on the machine may be listed under them.
    ASSERT_EQ(Regsvr32(L"/s /u"), 0);
    EXPECT_NE(CLSIDFromProgID(L"QUILLON.QuillonCtrl.1", &found), S_OK);
    EXPECT_FALSE(ClassKeyExists(clsid));
    EXPECT_FALSE(ClassKeyExists(std::wstring(L"CLSID\\") + kPage));
    EXPECT_TRUE(ClassKeyExists(std::wstring(L"Component Categories\\") + kScripting));
    EXPECT_TRUE(ClassKeyExists(std::wstring(L"Component Categories\\") + kInitializing));
    // Cleared because it still points at the library released above; a failed load that left it
    // alone would otherwise lead to a second Release.
    lib = nullptr;
    EXPECT_NE(LoadRegTypeLib(kLibId, 1, 0, 0x409, &lib), S_OK);
    if (lib) lib->Release();
    ASSERT_EQ(Regsvr32(L"/s"), 0) << "registered again for the other tests";
}

// What the type library should say of one method: its parameter types in order and its return
// type, VT_VOID when it returns nothing.
struct Member {
    const char* name;
    std::vector<VARTYPE> params;
    VARTYPE result;
};

// GetNames puts the member's own name first and its parameter names after it, so room for one
// string gives just the member. The BSTR belongs to the caller, hence the copy and SysFreeString.
// "?" matches no expected name, so a failed lookup shows up as a failed comparison.
std::string MemberName(ITypeInfo* info, MEMBERID id) {
    BSTR name = nullptr;
    UINT n = 0;
    if (FAILED(info->GetNames(id, &name, 1, &n)) || n == 0) return "?";
    std::string out = Utf8(name);
    SysFreeString(name);
    return out;
}

TEST_F(RegistrationTest, TheRegisteredTypeLibraryDescribesTheInterfaces) {
    ASSERT_EQ(Regsvr32(L"/s"), 0);
    ITypeLib* lib = nullptr;
    ASSERT_HR(S_OK, LoadRegTypeLib(kLibId, 1, 0, 0x409, &lib));
    ITypeInfo* dispatch = nullptr;
    ASSERT_HR(S_OK, lib->GetTypeInfoOfGuid(kDispatchId, &dispatch));
    TYPEATTR* attr = nullptr;
    ASSERT_HR(S_OK, dispatch->GetTypeAttr(&attr));
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // Copied out because attr is given back before the counts are used.
    const WORD functions = attr->cFuncs;
    const WORD variables = attr->cVars;
    dispatch->ReleaseTypeAttr(attr);

    // The key is the id a caller passes to Invoke, so id, name and types are pinned together: id
    // 23 must be PlayEX, taking a VT_BSTR and then a VT_I4 and returning a VT_I4.
    const std::map<MEMBERID, Member> want = {
        {1, {"Play", {VT_BSTR}, VT_I4}},         {2, {"Close", {}, VT_I4}},
        {3, {"SetIEFullScreen", {VT_I4}, VT_I4}}, {4, {"SetOSD", {VT_I2}, VT_I4}},
        {5, {"SetMute", {VT_I4}, VT_I4}},        {6, {"SetSpeed", {VT_I2}, VT_I4}},
        {7, {"Pause", {}, VT_I4}},               {8, {"Stop", {}, VT_I4}},
        {9, {"Continue", {}, VT_I4}},            {10, {"GetPlayTimeS", {}, VT_BSTR}},
        {11, {"GetPlayTimeL", {}, VT_I4}},       {12, {"GetPos", {}, VT_I4}},
        {13, {"GoToTimeS", {VT_BSTR}, VT_I4}},   {14, {"GoToTimeL", {VT_I4}, VT_I4}},
        {15, {"GoToPos", {VT_I4}, VT_I4}},       {16, {"GetBitmap", {VT_BSTR}, VT_I4}},
        {17, {"GetPath", {}, VT_BSTR}},          {18, {"GetTimeLength", {VT_BSTR}, VT_I4}},
        {19, {"GetState", {}, VT_I4}},           {20, {"GetFile", {}, VT_BSTR}},
        {21, {"GetFileSize", {VT_BSTR}, VT_I4}}, {22, {"SetVolume", {VT_I4}, VT_I4}},
        {23, {"PlayEX", {VT_BSTR, VT_I4}, VT_I4}}, {24, {"Record", {VT_BSTR, VT_I4}, VT_I4}},
        {25, {"FinishRecord", {}, VT_I4}},       {26, {"FullScreen", {VT_I4}, VT_I4}},
        {27, {"Step", {}, VT_I4}},               {28, {"Resize", {}, VT_VOID}},
        {29, {"SetOSDStr", {VT_BSTR}, VT_I4}},   {-552, {"AboutBox", {}, VT_VOID}},
    };
    EXPECT_EQ(functions, want.size());
    std::map<MEMBERID, bool> seen;
    for (UINT i = 0; i < functions; ++i) {
        FUNCDESC* f = nullptr;
        ASSERT_HR(S_OK, dispatch->GetFuncDesc(i, &f));
        const auto w = want.find(f->memid);
        // An unknown id is reported without leaving the loop, so its descriptor is still released
        // and the remaining methods are still checked.
        if (w == want.end()) {
            ADD_FAILURE() << "unexpected member id " << f->memid;
        } else {
            SCOPED_TRACE(w->second.name);
            seen[f->memid] = true;
            EXPECT_EQ(MemberName(dispatch, f->memid), w->second.name);
            EXPECT_EQ(f->elemdescFunc.tdesc.vt, w->second.result);
            // This has to stop the test on a mismatch, since the loop below uses one index for
            // both lists.
            ASSERT_EQ(size_t(f->cParams), w->second.params.size());
            for (SHORT p = 0; p < f->cParams; ++p) EXPECT_EQ(f->lprgelemdescParam[p].tdesc.vt, w->second.params[size_t(p)]);
            EXPECT_EQ(f->invkind, INVOKE_FUNC);
        }
        dispatch->ReleaseFuncDesc(f);
    }
    // Together with the count above this rules out a missing or doubled id: 30 functions with one
    // id used twice would leave at most 29 entries in seen.
    EXPECT_EQ(seen.size(), want.size());
    ASSERT_EQ(variables, 1);
    VARDESC* v = nullptr;
    ASSERT_HR(S_OK, dispatch->GetVarDesc(0, &v));
    EXPECT_EQ(v->memid, -501);
    EXPECT_EQ(MemberName(dispatch, v->memid), "BackColor");
    // hreftype is valid only for a user-defined type here, so the kind is settled first. Following
    // the reference leads to the alias itself, whose name tells OLE_COLOR from a plain integer.
    ASSERT_EQ(v->elemdescVar.tdesc.vt, VT_USERDEFINED);
    ITypeInfo* colour = nullptr;
    ASSERT_HR(S_OK, dispatch->GetRefTypeInfo(v->elemdescVar.tdesc.hreftype, &colour));
    BSTR colour_name = nullptr;
    colour->GetDocumentation(MEMBERID_NIL, &colour_name, nullptr, nullptr, nullptr);
    EXPECT_EQ(Utf8(colour_name ? colour_name : L""), "OLE_COLOR");
    SysFreeString(colour_name);
    colour->Release();
    dispatch->ReleaseVarDesc(v);
    dispatch->Release();

    ITypeInfo* events = nullptr;
    ASSERT_HR(S_OK, lib->GetTypeInfoOfGuid(kEventsId, &events));
    ASSERT_HR(S_OK, events->GetTypeAttr(&attr));
    const WORD event_count = attr->cFuncs;
    events->ReleaseTypeAttr(attr);
    std::map<MEMBERID, std::string> event_names;
    for (UINT i = 0; i < event_count; ++i) {
        FUNCDESC* f = nullptr;
        ASSERT_HR(S_OK, events->GetFuncDesc(i, &f));
        EXPECT_EQ(f->cParams, 0);
        event_names[f->memid] = MemberName(events, f->memid);
        events->ReleaseFuncDesc(f);
    }
    // Comparing whole maps catches a missing, extra or renamed event at once; the negative ids are
    // the standard ones for Click and DblClick.
    EXPECT_EQ(event_names, (std::map<MEMBERID, std::string>{{1, "PlayOver"}, {2, "RecordCut"}, {-600, "Click"}, {-601, "DblClick"}}));
    events->Release();

    ITypeInfo* coclass = nullptr;
    ASSERT_HR(S_OK, lib->GetTypeInfoOfGuid(kControlClsid, &coclass));
    ASSERT_HR(S_OK, coclass->GetTypeAttr(&attr));
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // Masking first lets other flags vary while both of these have to be set.
    EXPECT_EQ(attr->wTypeFlags & (TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL), TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
    ASSERT_EQ(attr->cImplTypes, 2);
    coclass->ReleaseTypeAttr(attr);
    // Listed in the order of the coclass: the default interface for calls, then the default source
    // for events. The flags are compared whole, so an extra one fails.
    const std::pair<int, GUID> impls[] = {{IMPLTYPEFLAG_FDEFAULT, kDispatchId},
                                          {IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, kEventsId}};
    for (UINT i = 0; i < 2; ++i) {
        INT flags = 0;
        EXPECT_HR(S_OK, coclass->GetImplTypeFlags(i, &flags));
        EXPECT_EQ(flags, impls[i].first);
        HREFTYPE ref = 0;
        ASSERT_HR(S_OK, coclass->GetRefTypeOfImplType(i, &ref));
        ITypeInfo* impl = nullptr;
        ASSERT_HR(S_OK, coclass->GetRefTypeInfo(ref, &impl));
        TYPEATTR* a = nullptr;
        impl->GetTypeAttr(&a);
        EXPECT_TRUE(IsEqualGUID(a->guid, impls[i].second));
        impl->ReleaseTypeAttr(a);
        impl->Release();
    }
    coclass->Release();
    lib->Release();
}

// cscript creates the object from its ProgID and finds each method by name, so the registration,
// the creation of the object and its dispatch all have to work in a separate process.
TEST_F(RegistrationTest, AScriptCallsTheControlByName) {
    ASSERT_EQ(Regsvr32(L"/s"), 0);
    testsupport::TempFolder dir{"quillon"};
    // Eight frames one second apart span seven seconds, the 7 that GetTimeLength echoes below.
    Bytes stream = TimedFrames(441763200, 8);
    const std::string fixture = dir.File("20140101-000000-01000000.mp4");
    ASSERT_TRUE(testsupport::WriteFile(fixture, std::string(stream.begin(), stream.end())));
    // A backslash begins an escape in a JScript string, so C:\a is written as C:\\a. Double quotes
    // need no care because Windows paths cannot hold them.
    auto js = [](const std::string& path) {
        std::string out;
        for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out;
    };
    const std::string script =
        "var q = new ActiveXObject(\"QUILLON.QuillonCtrl.1\");\r\n"
        "WScript.Echo(q.GetState());\r\n"
        "WScript.Echo(q.GetFileSize(\"" + js(dir.File("missing.mp4")) + "\"));\r\n"
        "WScript.Echo(q.GetFileSize(\"" + js(fixture) + "\"));\r\n"
        "WScript.Echo(q.GetTimeLength(\"" + js(fixture) + "\"));\r\n"
        "WScript.Echo(q.Play(\"" + js(fixture) + "\"));\r\n"
        "WScript.Echo(q.GetState());\r\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.File("calls.js"), script));
    std::string out;
    const std::wstring js_path(dir.WPath() + L"calls.js");
    // RunProgram gathers standard output and standard error in one text, so a script error would
    // show in out and fail the comparison; //nologo keeps the host's banner from doing the same.
    ASSERT_EQ(RunProgram(L"cscript.exe //nologo \"" + js_path + L"\"", &out), 0) << out;
    // In order: state 0, -1 for the missing file's size, the fixture's byte count, its length, -1
    // from Play, and state 0 again after it.
    EXPECT_EQ(out, "0\r\n-1\r\n" + std::to_string(stream.size()) + "\r\n7\r\n-1\r\n0\r\n");
}

}  // namespace
