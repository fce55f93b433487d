// The registry as the programs' platform class offers it: one root key, one
// open key at a time, key paths relative to the open key unless they start
// with "\", booleans kept as REG_DWORD 0 or 1. Reads and writes that fail
// throw ERegistryException.
#pragma once
#include "ui/win.h"

#include <stdexcept>
#include <string>

#include "ui/classes.h"

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRegistry : public TObject {
 public:
  TRegistry();
  ~TRegistry() override;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  void SetRootKey(HKEY root);
  std::string CurrentPath() const { return path_; }

  // False when the key is missing (and !canCreate) or access is refused.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();
  bool KeyExists(const std::string& key);
  bool ValueExists(const std::string& name);
  bool DeleteValue(const std::string& name);

  std::string ReadString(const std::string& name);
  int ReadInteger(const std::string& name);
  bool ReadBool(const std::string& name);
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);
  void WriteBool(const std::string& name, bool value);

 private:
  std::string Resolve(const std::string& key) const;
  HKEY root_ = HKEY_CURRENT_USER;
  HKEY current_ = nullptr;
  std::string path_;
};
