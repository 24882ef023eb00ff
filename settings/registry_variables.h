#pragma once
// Registry-backed variables: the settings location (vendor folder and root key, chosen once
// at start-up from the executable's file name) and TRegistryString, a string that reads its
// stored value once when constructed and writes it back when destroyed. The store itself is
// reached through an IRegistryAccessor from an injected factory.
#include <memory>
#include <string>
#include <string_view>

#include "registry_accessor.h"

// The settings location. Set once before main() runs; nothing changes it afterwards.
extern std::string RegistryVendor;
extern TRegistryRoot RegistryRootKey;

inline constexpr const char* DefaultRegistryVendor = "Velmarsh";
inline constexpr const char* KavronixRegistryVendor = "Tarnwick";
inline constexpr const char* KavronixExecutableName = "KAVRONIX.EXE";

// Characters that end a directory part in an executable's path.
#ifdef _WIN32
inline constexpr std::string_view PathSeparators = "\\:";
#else
inline constexpr std::string_view PathSeparators = "/";
#endif

// The running executable's full path as the system reports it (UTF-8).
std::string ExecutablePath();
// The file name without its directory.
std::string ExecutableFileName(std::string_view path, std::string_view separators = PathSeparators);
// The file name without its directory and without its extension (from the last dot on).
std::string ExecutableBaseName(std::string_view path, std::string_view separators = PathSeparators);
// True when the file name, with only a-z upper-cased, is exactly "KAVRONIX.EXE".
bool IsKavronixExecutable(std::string_view fileName);

struct TRegistryLocation {
  std::string Vendor;
  TRegistryRoot Root;
};
// The settings location for an executable of that file name.
TRegistryLocation ChooseRegistryLocation(std::string_view fileName);

class TRegistryVariable {
 public:
  virtual ~TRegistryVariable() = default;
  virtual void Save() = 0;

  std::string ValueName;
  std::string KeyPath;  // "\Software\<vendor>\<executable base name>"
  TRegistryRoot RootKey;

 protected:
  // Takes the key path from the running executable and the current settings location.
  explicit TRegistryVariable(const std::string& valueName);
};

class TRegistryString : public TRegistryVariable {
 public:
  // Reads the stored value, keeping defaultText when there is none or it cannot be read.
  TRegistryString(const std::string& valueName, const std::string& defaultText,
                  TRegistryAccessorFactory accessors);
  // Saves the value.
  ~TRegistryString() override;
  TRegistryString(const TRegistryString&) = delete;
  TRegistryString& operator=(const TRegistryString&) = delete;

  // Writes Value as a string, creating the key when needed. Failures are ignored.
  void Save() override;

  std::string Value;

 private:
  TRegistryAccessorFactory Accessors;
};
