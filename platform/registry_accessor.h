#pragma once
// The settings store as the registry-backed variables see it: a root, keys named by
// backslash paths ("\Software\Vendor\Program"), and named string values in the open key.
// Implemented on the Windows registry on Windows and on QSettings INI files elsewhere.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

enum class TRegistryRoot : std::uint32_t {
  CurrentUser = 0x80000001,
  LocalMachine = 0x80000002,
};

// Raised by ReadString and WriteString; the variables catch it.
class ERegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One accessor: created with root CurrentUser and no key open; destroying it closes the key.
class IRegistryAccessor {
 public:
  virtual ~IRegistryAccessor() = default;
  virtual void SetRootKey(TRegistryRoot root) = 0;
  // True when the key can be opened for reading; it is closed again at once.
  virtual bool KeyExists(const std::string& path) = 0;
  // Opens the key with full access (creating it and missing keys above it when asked);
  // false, and no key open, when that fails.
  virtual bool OpenKey(const std::string& path, bool canCreate) = 0;
  virtual bool ValueExists(const std::string& name) = 0;
  // Text of a string value (empty for a value of size 0); throws for other types or failures.
  virtual std::string ReadString(const std::string& name) = 0;
  // Stores a string value, replacing any value of that name whatever its type; throws on failure.
  virtual void WriteString(const std::string& name, const std::string& text) = 0;
};

using TRegistryAccessorFactory = std::function<std::unique_ptr<IRegistryAccessor>()>;
