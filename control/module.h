// The module's instance, its live-object count and its type library.
#pragma once
#include <windows.h>
#include <oaidl.h>

#include <string>

namespace quillon {

HINSTANCE ModuleInstance();
void ObjectCreated();
void ObjectDestroyed();
// The embedded type library's info for a GUID (a new reference), or null.
ITypeInfo* LoadTypeInfo(REFGUID guid);
std::wstring LoadText(int id);

}  // namespace quillon
