#pragma once
// The settings store on the Windows registry (Windows only): the accessor operations on
// RegOpenKeyExW, RegCreateKeyExW, RegQueryValueExW and RegSetValueExW, as TRegistry has them.
#include <string>

#include "registry_accessor.h"

class TWin32RegistryAccessor : public IRegistryAccessor {
 public:
  TWin32RegistryAccessor() = default;
  ~TWin32RegistryAccessor() override;
  TWin32RegistryAccessor(const TWin32RegistryAccessor&) = delete;
  TWin32RegistryAccessor& operator=(const TWin32RegistryAccessor&) = delete;

  void SetRootKey(TRegistryRoot root) override;
  bool KeyExists(const std::string& path) override;
  bool OpenKey(const std::string& path, bool canCreate) override;
  bool ValueExists(const std::string& name) override;
  std::string ReadString(const std::string& name) override;
  void WriteString(const std::string& name, const std::string& text) override;

 private:
  void CloseKey();

  TRegistryRoot Root = TRegistryRoot::CurrentUser;
  // The open key as an HKEY; null when none is open.
  void* CurrentKey = nullptr;
};

// A factory of registry accessors for TRegistryString.
TRegistryAccessorFactory Win32RegistryAccessors();
