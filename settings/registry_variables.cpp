#include "registry_variables.h"

#include <exception>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <climits>
#endif

std::string ExecutablePath() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                       nullptr, nullptr);
  std::string path(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), path.data(), size, nullptr,
                      nullptr);
  return path;
#else
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
#endif
}

std::string ExecutableFileName(std::string_view path, std::string_view separators) {
  const std::size_t cut = path.find_last_of(separators);
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ExecutableBaseName(std::string_view path, std::string_view separators) {
  const std::string name = ExecutableFileName(path, separators);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsKavronixExecutable(std::string_view fileName) {
  std::string upper(fileName);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper == KavronixExecutableName;
}

TRegistryLocation ChooseRegistryLocation(std::string_view fileName) {
  if (IsKavronixExecutable(fileName)) return {KavronixRegistryVendor, TRegistryRoot::LocalMachine};
  return {DefaultRegistryVendor, TRegistryRoot::CurrentUser};
}

namespace {
const TRegistryLocation StartupLocation =
    ChooseRegistryLocation(ExecutableFileName(ExecutablePath()));
}  // namespace

std::string RegistryVendor = StartupLocation.Vendor;
TRegistryRoot RegistryRootKey = StartupLocation.Root;

TRegistryVariable::TRegistryVariable(const std::string& valueName)
    : ValueName(valueName),
      KeyPath("\\Software\\" + RegistryVendor + "\\" + ExecutableBaseName(ExecutablePath())),
      RootKey(RegistryRootKey) {}

TRegistryString::TRegistryString(const std::string& valueName, const std::string& defaultText,
                                 TRegistryAccessorFactory accessors)
    : TRegistryVariable(valueName), Value(defaultText), Accessors(std::move(accessors)) {
  const std::unique_ptr<IRegistryAccessor> registry = Accessors();
  registry->SetRootKey(RootKey);
  if (!registry->KeyExists(KeyPath)) return;
  registry->OpenKey(KeyPath, false);
  if (!registry->ValueExists(ValueName)) return;
  try {
    Value = registry->ReadString(ValueName);
  } catch (const std::exception&) {
    // Unreadable or not a string: the default stays.
  }
}

TRegistryString::~TRegistryString() {
  // A destructor must not throw; failures of the store never reach the user anyway.
  try {
    Save();
  } catch (...) {
  }
}

void TRegistryString::Save() {
  const std::unique_ptr<IRegistryAccessor> registry = Accessors();
  registry->SetRootKey(RootKey);
  if (!registry->OpenKey(KeyPath, true)) return;
  try {
    registry->WriteString(ValueName, Value);
  } catch (const std::exception&) {
    // A failed write is ignored.
  }
}
