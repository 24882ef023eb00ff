#include "registry_variables.h"

#include <exception>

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

std::string TRegistryLocation::KeyPath() const {
  return "\\Software\\" + Vendor + "\\" + Program;
}

TRegistryLocation ChooseRegistryLocation(std::string_view fileName) {
  if (IsKavronixExecutable(fileName))
    return {KavronixRegistryVendor, TRegistryRoot::LocalMachine, {}};
  return {DefaultRegistryVendor, TRegistryRoot::CurrentUser, {}};
}

TRegistryLocation RegistryLocationOf(std::string_view executablePath) {
  TRegistryLocation location = ChooseRegistryLocation(ExecutableFileName(executablePath));
  location.Program = ExecutableBaseName(executablePath);
  return location;
}

TRegistryVariable::TRegistryVariable(const std::string& valueName,
                                     const TRegistryLocation& location)
    : ValueName(valueName), KeyPath(location.KeyPath()), RootKey(location.Root) {}

TRegistryString::TRegistryString(const std::string& valueName, const std::string& defaultText,
                                 const TRegistryLocation& location,
                                 TRegistryAccessorFactory accessors)
    : TRegistryVariable(valueName, location), Value(defaultText), Accessors(std::move(accessors)) {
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
