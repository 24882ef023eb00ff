#pragma once
// The settings store on QSettings INI files, for systems without a Windows registry. A key
// "\Software\<vendor>\<program>" is one file: under CurrentUser
// $XDG_CONFIG_HOME/<vendor>/<program>.conf, under LocalMachine the system-wide settings folder
// (/etc/xdg/<vendor>/<program>.conf), which ordinary users cannot write. Values are INI
// entries of plain text (ini_text.h; no Qt serialisation is ever decoded); writes are atomic
// (QSettings replaces the file as a whole). A file that cannot be read, or is no such text,
// gives an empty key and one line on stderr that names it.
#include <QSettings>
#include <memory>

#include "registry_accessor.h"

class TQSettingsAccessor : public IRegistryAccessor {
 public:
  void SetRootKey(TRegistryRoot root) override { Root = root; }
  bool KeyExists(const std::string& path) override;
  bool OpenKey(const std::string& path, bool canCreate) override;
  bool ValueExists(const std::string& name) override;
  std::string ReadString(const std::string& name) override;
  void WriteString(const std::string& name, const std::string& text) override;

  // The file that holds a key, empty for a path that names no program key.
  QString KeyFileName(const std::string& path) const;

 private:
  TRegistryRoot Root = TRegistryRoot::CurrentUser;
  std::unique_ptr<QSettings> OpenSettings;
};

TRegistryAccessorFactory QSettingsAccessorFactory();
