#pragma once
// An in-memory settings store for the registry-variable tests: keys hold typed values, and
// each operation can be made to fail.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "registry_accessor.h"

struct TMemoryRegistry {
  struct TValue {
    bool IsString = true;
    std::string Text;
  };
  using TKey = std::map<std::string, TValue>;
  std::map<std::pair<TRegistryRoot, std::string>, TKey> Keys;

  bool FailOpen = false;         // OpenKey returns false
  bool FailWrite = false;        // WriteString throws ERegistryError
  bool KeyExistsThrows = false;  // KeyExists throws (a fault the variables must not hide)
  std::vector<std::string> Log;  // operations in order

  TRegistryAccessorFactory Factory();
};

class TMemoryAccessor : public IRegistryAccessor {
 public:
  explicit TMemoryAccessor(TMemoryRegistry& registry) : Registry(registry) {}

  void SetRootKey(TRegistryRoot root) override { Root = root; }
  bool KeyExists(const std::string& path) override {
    Registry.Log.push_back("KeyExists " + path);
    if (Registry.KeyExistsThrows) throw ERegistryError("key test failed");
    return Registry.Keys.contains({Root, path});
  }
  bool OpenKey(const std::string& path, bool canCreate) override {
    Registry.Log.push_back(std::string(canCreate ? "CreateKey " : "OpenKey ") + path);
    if (Registry.FailOpen) return false;
    if (!canCreate && !Registry.Keys.contains({Root, path})) return false;
    Open = &Registry.Keys[{Root, path}];
    return true;
  }
  bool ValueExists(const std::string& name) override { return Open && Open->contains(name); }
  std::string ReadString(const std::string& name) override {
    Registry.Log.push_back("Read " + name);
    if (!ValueExists(name)) throw ERegistryError("no such value");
    const TMemoryRegistry::TValue& value = Open->at(name);
    if (!value.IsString) throw ERegistryError("not a string");
    return value.Text;
  }
  void WriteString(const std::string& name, const std::string& text) override {
    Registry.Log.push_back("Write " + name + "=" + text);
    if (Registry.FailWrite || !Open) throw ERegistryError("write failed");
    (*Open)[name] = {true, text};
  }

 private:
  TMemoryRegistry& Registry;
  TRegistryRoot Root = TRegistryRoot::CurrentUser;
  TMemoryRegistry::TKey* Open = nullptr;
};

inline TRegistryAccessorFactory TMemoryRegistry::Factory() {
  return [this] { return std::make_unique<TMemoryAccessor>(*this); };
}
