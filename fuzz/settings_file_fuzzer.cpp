// Reads arbitrary bytes as the program's settings file, the way the host fields do: two
// registry-backed strings on the QSettings INI store, then saved. Whatever the file holds
// (a serialized Qt value included: the store never decodes one), the read ends with a text
// (stored or default), and the next read finds what the save left (the saved texts, or the
// file as it was when it could not be written).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "qsettings_accessor.h"
#include "registry_variables.h"

namespace {

const TRegistryLocation Location = RegistryLocationOf(ExecutablePath());
std::filesystem::path SettingsFile;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory (/dev/shm): each save is an atomic replace with an fsync, slow on a disk.
  char folder[] = "/dev/shm/ntpprobe-settings-fuzz-XXXXXX";
  Check(mkdtemp(folder) != nullptr);
  setenv("XDG_CONFIG_HOME", folder, 1);
  static const std::filesystem::path Folder = folder;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  });
  SettingsFile = std::filesystem::path(folder) / Location.Vendor / (Location.Program + ".conf");
  std::filesystem::create_directories(SettingsFile.parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::FILE* file = std::fopen(SettingsFile.c_str(), "wb");
    Check(file != nullptr);
    Check(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
  }

  std::string reference;
  std::string server;
  {
    TRegistryString referenceServer("ReferenceServer", "127.0.0.1", Location,
                                    QSettingsAccessorFactory());
    TRegistryString serverName("ServerName", "127.0.0.1", Location, QSettingsAccessorFactory());
    reference = referenceServer.Value;
    server = serverName.Value;
  }  // both saved here

  TRegistryString referenceServer("ReferenceServer", "", Location, QSettingsAccessorFactory());
  TRegistryString serverName("ServerName", "", Location, QSettingsAccessorFactory());
  Check(referenceServer.Value == reference);
  Check(serverName.Value == server);
  return 0;
}
