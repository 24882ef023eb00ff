#include "win32_registry_accessor.h"

#include "windows_api.h"

#include <vector>

#include "wide_text.h"

namespace {

// STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS.
constexpr REGSAM KeyReadRights = 0x20009;

HKEY RootHandle(TRegistryRoot root) {
  return root == TRegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Paths name keys below the root; the leading backslash only says so.
std::wstring SubKey(const std::string& path) {
  return WideFromUtf8(!path.empty() && path.front() == '\\' ? path.substr(1) : path);
}

}  // namespace

TRegistryAccessorFactory Win32RegistryAccessors() {
  return [] { return std::make_unique<TWin32RegistryAccessor>(); };
}

TWin32RegistryAccessor::~TWin32RegistryAccessor() {
  CloseKey();
}

void TWin32RegistryAccessor::CloseKey() {
  if (CurrentKey != nullptr) RegCloseKey(static_cast<HKEY>(CurrentKey));
  CurrentKey = nullptr;
}

void TWin32RegistryAccessor::SetRootKey(TRegistryRoot root) {
  if (root == Root) return;
  Root = root;
  CloseKey();
}

bool TWin32RegistryAccessor::KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootHandle(Root), SubKey(path).c_str(), 0, KeyReadRights, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

bool TWin32RegistryAccessor::OpenKey(const std::string& path, bool canCreate) {
  HKEY key = nullptr;
  const std::wstring subKey = SubKey(path);
  const LONG result =
      canCreate ? RegCreateKeyExW(RootHandle(Root), subKey.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                : RegOpenKeyExW(RootHandle(Root), subKey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (result != ERROR_SUCCESS) return false;
  CloseKey();
  CurrentKey = key;
  return true;
}

bool TWin32RegistryAccessor::ValueExists(const std::string& name) {
  if (CurrentKey == nullptr) return false;
  DWORD type = 0;
  DWORD size = 0;
  return RegQueryValueExW(static_cast<HKEY>(CurrentKey), WideFromUtf8(name).c_str(), nullptr, &type,
                          nullptr, &size) == ERROR_SUCCESS;
}

std::string TWin32RegistryAccessor::ReadString(const std::string& name) {
  const std::wstring valueName = WideFromUtf8(name);
  const auto key = static_cast<HKEY>(CurrentKey);
  DWORD type = 0;
  DWORD size = 0;
  LONG result = key == nullptr
                    ? ERROR_INVALID_HANDLE
                    : RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
  std::vector<wchar_t> data;
  while (result == ERROR_SUCCESS && size > 0) {
    data.assign(size / sizeof(wchar_t) + 1, L'\0');
    result = RegQueryValueExW(key, valueName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
    if (result != ERROR_MORE_DATA) break;
    result = ERROR_SUCCESS;  // the value grew since its size was asked: size holds the new one
  }
  if (result != ERROR_SUCCESS) throw ERegistryError("Failed to get data for '" + name + "'");
  if (size == 0) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw ERegistryError("Invalid data type for '" + name + "'");
  }
  // Unexpanded, and cut at the first zero character (a value need not end with one).
  std::wstring_view text(data.data(), size / sizeof(wchar_t));
  if (const auto end = text.find(L'\0'); end != std::wstring_view::npos) text = text.substr(0, end);
  return Utf8FromWide(text);
}

void TWin32RegistryAccessor::WriteString(const std::string& name, const std::string& text) {
  const std::wstring data = WideFromUtf8(text);
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  if (CurrentKey == nullptr ||
      RegSetValueExW(static_cast<HKEY>(CurrentKey), WideFromUtf8(name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS) {
    throw ERegistryError("Failed to set data for '" + name + "'");
  }
}
