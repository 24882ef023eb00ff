#pragma once
// Registry-backed variables: the settings location (vendor folder and root key, chosen from
// the executable's file name) and TRegistryString, a string that reads its stored value once
// when constructed and writes it back when destroyed. The location and the store (an
// IRegistryAccessor factory) are given to each variable.
#include <memory>
#include <string>
#include <string_view>

#include "executable_path.h"
#include "registry_accessor.h"

inline constexpr const char* DefaultRegistryVendor = "Velmarsh";
inline constexpr const char* KavronixRegistryVendor = "Tarnwick";
inline constexpr const char* KavronixExecutableName = "KAVRONIX.EXE";

// The file name without its directory.
std::string ExecutableFileName(std::string_view path, std::string_view separators = PathSeparators);
// The file name without its directory and without its extension (from the last dot on).
std::string ExecutableBaseName(std::string_view path, std::string_view separators = PathSeparators);
// True when the file name, with only a-z upper-cased, is exactly "KAVRONIX.EXE".
bool IsKavronixExecutable(std::string_view fileName);

// The settings location: the vendor folder and root key, and the program's key name.
struct TRegistryLocation {
  std::string Vendor;
  TRegistryRoot Root;
  std::string Program;

  // "\Software\<vendor>\<program>"
  std::string KeyPath() const;
};
// The vendor folder and root for an executable of that file name (Program stays empty).
TRegistryLocation ChooseRegistryLocation(std::string_view fileName);
// The location of the program at that path: the start-up computes it once and passes it on.
TRegistryLocation RegistryLocationOf(std::string_view executablePath);

class TRegistryVariable {
 public:
  virtual ~TRegistryVariable() = default;
  virtual void Save() = 0;

  std::string ValueName;
  std::string KeyPath;  // "\Software\<vendor>\<executable base name>"
  TRegistryRoot RootKey;

 protected:
  TRegistryVariable(const std::string& valueName, const TRegistryLocation& location);
};

class TRegistryString : public TRegistryVariable {
 public:
  // Reads the stored value, keeping defaultText when there is none or it cannot be read.
  TRegistryString(const std::string& valueName, const std::string& defaultText,
                  const TRegistryLocation& location, TRegistryAccessorFactory accessors);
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
