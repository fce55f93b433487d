// The module: its entry points, class factories and self-registration.
#include "control/module.h"

#include <comcat.h>
#include <olectl.h>

#include <string>

#include "com/comptr.h"
#include "control/proppage.h"
#include "control/quillon_ids.h"
#include "control/quillonctrl.h"

namespace quillon {
namespace {

// Set once in DllMain at process attach, before the other functions here need it. ModulePath and
// LoadText read it directly, and code elsewhere gets it through ModuleInstance.
HINSTANCE g_instance = nullptr;
// Control and property page objects alive now. Constructors and destructors change it through
// ObjectCreated and ObjectDestroyed, so each object must call both exactly once or DllCanUnloadNow
// gives a wrong answer.
LONG g_objects = 0;
// LockServer(TRUE) calls not yet matched by LockServer(FALSE). A host uses them to keep the module
// loaded while no object exists.
LONG g_locks = 0;

// {7DD95801-9882-11CF-9FA9-00AA006C42C4}, {7DD95802-...}
constexpr GUID kSafeForScripting = {0x7dd95801, 0x9882, 0x11cf, {0x9f, 0xa9, 0x00, 0xaa, 0x00, 0x6c, 0x42, 0xc4}};
constexpr GUID kSafeForInitializing = {0x7dd95802, 0x9882, 0x11cf, {0x9f, 0xa9, 0x00, 0xaa, 0x00, 0x6c, 0x42, 0xc4}};
// CLSID_StdComponentCategoriesMgr {0002E005-0000-0000-C000-000000000046}
constexpr GUID kCategoriesManager = {0x0002e005, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

// The buffer starts zeroed, so a failed call yields an empty string.
std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(g_instance, path, MAX_PATH);
    return path;
}

// The braced text of a GUID is 38 characters and a NUL, so 64 leaves room to spare.
std::wstring GuidText(REFGUID guid) {
    wchar_t text[64] = {};
    StringFromGUID2(guid, text, 64);
    return text;
}

// REGKIND_NONE loads the library without touching the registry; DllRegisterServer does the
// registering itself. The caller owns the returned reference, which is why both callers wrap it
// with Adopt.
ITypeLib* LoadModuleTypeLib() {
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &lib))) return nullptr;
    return lib;
}

// A class factory that lives as a static object and is never deleted, so its reference counts are
// constants: AddRef answers 2 and Release 1. Holding a factory does not keep the module loaded;
// only live objects and LockServer do.
template <class T>
class Factory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        T* object = new (std::nothrow) T();
        if (object == nullptr) return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(iid, out);
        // Gives up the creation reference. A page starts at 1, and a successful QueryInterface
        // makes it 2, so the caller ends up with the only one. When the interface is refused, this
        // Release reaches 0 and deletes the object.
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};
Factory<QuillonCtrl> g_control_factory;
Factory<QuillonPropPage> g_page_factory;

// Creates the key under HKEY_CLASSES_ROOT when it is missing and writes one string value; a null
// name sets the key's default value. The size is in bytes and counts the NUL: "Apartment" is 9
// characters, so 20 bytes.
bool SetKey(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return r == ERROR_SUCCESS;
}

bool RegisterClasses() {
    const std::wstring path = ModulePath();
    const std::wstring control = L"CLSID\\" + GuidText(kControlClsid);
    const std::wstring page = L"CLSID\\" + GuidText(kPageClsid);
    const std::wstring type_name = LoadText(kIdsTypeName);
    // The && chain stops at the first failed write, and keys written before it stay. MiscStatus
    // holds 0 in general, and its subkey 1, the content aspect, holds kMiscStatus in decimal:
    // 0x20191 is written as "131473". GetMiscStatus returns the same constant, so both stay in
    // step.
    bool ok = SetKey(control, nullptr, type_name) && SetKey(control + L"\\InprocServer32", nullptr, path) &&
              SetKey(control + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
              SetKey(control + L"\\ProgID", nullptr, kControlProgId) && SetKey(control + L"\\Control", nullptr, L"") &&
              SetKey(control + L"\\ToolboxBitmap32", nullptr, path + L", " + std::to_wstring(kIdbToolbox)) &&
              SetKey(control + L"\\MiscStatus", nullptr, L"0") &&
              SetKey(control + L"\\MiscStatus\\1", nullptr, std::to_wstring(kMiscStatus)) &&
              SetKey(control + L"\\TypeLib", nullptr, GuidText(kLibId)) &&
              SetKey(control + L"\\Version", nullptr, L"1.0") &&
              SetKey(kControlProgId, nullptr, type_name) &&
              SetKey(std::wstring(kControlProgId) + L"\\CLSID", nullptr, GuidText(kControlClsid));
    ok = ok && SetKey(page, nullptr, LoadText(kIdsPageName)) && SetKey(page + L"\\InprocServer32", nullptr, path) &&
         SetKey(page + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
         SetKey(page + L"\\ProgID", nullptr, kPageProgId) && SetKey(kPageProgId, nullptr, LoadText(kIdsPageName)) &&
         SetKey(std::wstring(kPageProgId) + L"\\CLSID", nullptr, GuidText(kPageClsid));
    return ok;
}

bool UnregisterClasses() {
    bool ok = true;
    // Goes through all four trees even after a failure. A missing key counts as success, so
    // unregistering twice, or after a partial registration, still works. Deleting the control's
    // CLSID tree also takes the category entries below it.
    for (const std::wstring& key : {L"CLSID\\" + GuidText(kControlClsid), std::wstring(kControlProgId),
                                    L"CLSID\\" + GuidText(kPageClsid), std::wstring(kPageProgId)}) {
        const LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        ok = ok && (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND);
    }
    return ok;
}

// Describes the category to the system first, then lists the control's class as a member of it.
// Only the control is listed, not the property page. The description is cut to 127 characters and
// a NUL to fit its field.
HRESULT RegisterCategory(ICatRegister* categories, REFGUID category, const wchar_t* description) {
    CATEGORYINFO info{};
    info.catid = category;
    info.lcid = 0x409;
    lstrcpynW(info.szDescription, description, 128);
    HRESULT hr = categories->RegisterCategories(1, &info);
    if (FAILED(hr)) return hr;
    CATID id = category;
    return categories->RegisterClassImplCategories(kControlClsid, 1, &id);
}

}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }
void ObjectCreated() { InterlockedIncrement(&g_objects); }
void ObjectDestroyed() { InterlockedDecrement(&g_objects); }

ITypeInfo* LoadTypeInfo(REFGUID guid) {
    com::ComPtr<ITypeLib> lib = com::ComPtr<ITypeLib>::Adopt(LoadModuleTypeLib());
    if (!lib) return nullptr;
    ITypeInfo* info = nullptr;
    if (FAILED(lib->GetTypeInfoOfGuid(guid, &info))) return nullptr;
    return info;
}

std::wstring LoadText(int id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
    // copying it. That text need not end in a NUL, so the string is built from the returned
    // length.
    const int n = LoadStringW(g_instance, UINT(id), reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 && text ? std::wstring(text, size_t(n)) : std::wstring();
}

}  // namespace quillon

using namespace quillon;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        // Nothing here is kept per thread, so the thread attach and detach calls can be dropped.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (clsid == kControlClsid) return g_control_factory.QueryInterface(iid, out);
    if (clsid == kPageClsid) return g_page_factory.QueryInterface(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    {
        com::ComPtr<ITypeLib> lib = com::ComPtr<ITypeLib>::Adopt(LoadModuleTypeLib());
        std::wstring path = ModulePath();
        // RegisterTypeLib takes a non-const path, hence the local copy and &path[0].
        if (!lib || FAILED(RegisterTypeLib(lib.Get(), &path[0], nullptr))) return SELFREG_E_TYPELIB;
    }
    if (!RegisterClasses()) return SELFREG_E_CLASS;
    com::ComPtr<ICatRegister> categories;
    HRESULT hr = CoCreateInstance(kCategoriesManager, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  categories.PutVoid());
    if (FAILED(hr)) return hr;
    hr = RegisterCategory(categories.Get(), kSafeForInitializing,
                          L"Controls safely initializable from persistent data!");
    // Tried even when the first category failed, so as much as possible gets registered; the first
    // failure is still the one returned.
    const HRESULT scripting = RegisterCategory(categories.Get(), kSafeForScripting, L"Controls safely scriptable!");
    return FAILED(hr) ? hr : FAILED(scripting) ? scripting : S_OK;
}

STDAPI DllUnregisterServer() {
#ifdef _WIN64
    // The type library is registered per system kind, so the removal must name the kind this
    // module was built for.
    const SYSKIND kind = SYS_WIN64;
#else
    const SYSKIND kind = SYS_WIN32;
#endif
    // A failure here returns before any class key is touched.
    if (FAILED(UnRegisterTypeLib(kLibId, kLibMajor, kLibMinor, 0x409, kind))) return SELFREG_E_TYPELIB;
    if (!UnregisterClasses()) return SELFREG_E_CLASS;
    return S_OK;
}
