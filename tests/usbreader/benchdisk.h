// What Dorrak's benchmark programs share: the registry values that make a
// backup image a disk, their clock, and a dialog's child by its number.
#pragma once
#include <windows.h>

#include <chrono>
#include <string>

#include "tests/driver/guidriver.h"

namespace benchdisk {

constexpr char kDiskEnum[] = "System\\CurrentControlSet\\Services\\Disk\\Enum";
constexpr char kImages[] = "SOFTWARE\\Kestrum\\Images";

inline bool SetValue(const char* key, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}
inline bool SetText(const char* key, const char* name, const std::string& text) {
  return SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

inline void RemoveValue(const char* key, const char* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
  RegDeleteValueA(k, name);
  RegCloseKey(k);
}

inline double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

inline HWND Child(HWND parent, int id) {
  guidriver::ChildQuery q;
  q.id = id;
  return guidriver::FindChild(parent, q);
}

// Starts Dorrak, opens its device dialog and chooses the first disk; the
// dialog waits for OK. Null (with the reason in `error`) when a step failed.
inline HWND ChooseFirstDisk(guidriver::Process& app, HWND& frame, const char*& error) {
  app = guidriver::Process::Start(guidriver::OwnFolder() + "Dorrak.exe");
  guidriver::WindowQuery q;
  q.title = "Dorrak";
  q.pid = app.Pid();
  frame = guidriver::WaitForWindow(q, 30000);
  error = "Dorrak's window did not appear";
  if (!frame) return nullptr;
  error = "no open button";
  if (!guidriver::ClickToolBarButton(Child(frame, 0xE800), 32771)) return nullptr;
  HWND dlg = guidriver::WaitForModal(frame);
  HWND devices = dlg ? Child(dlg, 1022) : nullptr;
  error = "the disk was not chosen";
  if (!devices || !guidriver::WaitUntil([&] { return !guidriver::ListBoxItems(devices).empty(); }, 10000) ||
      !guidriver::ClickListBoxItem(devices, 0))
    return nullptr;
  return dlg;
}

}  // namespace benchdisk
