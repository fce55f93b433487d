/*
 * Wraps the Win32 registry calls around a single open key. OpenKey resolves a path and stores the
 * handle and full path together; the value methods then work on that handle. Without an open key,
 * ValueExists and DeleteValue return false, while the reads and writes throw.
 */
#include "ui/registry.h"

#include <vector>

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
  // The open key and its path belong to the old root, so they are dropped before the switch.
  CloseKey();
  root_ = root;
}

std::string TRegistry::Resolve(const std::string& key) const {
  // With Software\App open, "Data" becomes Software\App\Data, "\Other" becomes Other, and an empty
  // key means the open key itself.
  if (!key.empty() && key[0] == '\\') return key.substr(1);
  if (path_.empty()) return key;
  return key.empty() ? path_ : path_ + "\\" + key;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::string full = Resolve(key);
  HKEY opened = nullptr;
  LONG rc;
  if (canCreate)
    rc = RegCreateKeyExA(root_, full.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                         &opened, nullptr);
  else
    rc = RegOpenKeyExA(root_, full.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
  if (rc != ERROR_SUCCESS) return false;
  // Closed only after the new key has opened, so a failed call leaves the former key usable. The
  // path was resolved earlier because closing clears path_.
  CloseKey();
  current_ = opened;
  path_ = full;
  return true;
}

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
  path_.clear();
}

bool TRegistry::KeyExists(const std::string& key) {
  HKEY k = nullptr;
  // Asks for read access only, so a key that is readable but not writable exists here although
  // OpenKey refuses it. The open key is untouched.
  if (RegOpenKeyExA(root_, Resolve(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) {
  if (!current_) return false;
  return RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& name) {
  return current_ && RegDeleteValueA(current_, name.c_str()) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) {
  DWORD type = 0, size = 0;
  if (!current_ || RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    throw ERegistryException("Failed to get data for '" + name + "'");
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException("Invalid data type for '" + name + "'");
  // The extra zero byte ends the text even when the value was stored without a terminator.
  std::vector<char> data(size + 1, 0);
  if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    throw ERegistryException("Failed to get data for '" + name + "'");
  data[size < data.size() ? size : data.size() - 1] = 0;
  // Copies up to the first zero, which drops the stored terminator. REG_EXPAND_SZ text comes back
  // with its variables unexpanded.
  return std::string(data.data());
}

int TRegistry::ReadInteger(const std::string& name) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (!current_ ||
      RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS)
    throw ERegistryException("Failed to get data for '" + name + "'");
  if (type != REG_DWORD || size != sizeof value) throw ERegistryException("Invalid data type for '" + name + "'");
  // The cast reverses the one in WriteInteger: -1 is stored as 0xFFFFFFFF and read back as -1.
  return static_cast<int>(value);
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The byte count includes the terminating zero, as REG_SZ data requires.
  if (!current_ || RegSetValueExA(current_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  const DWORD v = static_cast<DWORD>(value);
  if (!current_ ||
      RegSetValueExA(current_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) !=
          ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
