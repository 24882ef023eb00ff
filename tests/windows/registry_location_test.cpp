// Built as Kavronix.exe: the settings location follows the real executable's name.
#include <gtest/gtest.h>

#include "windows_api.h"

#include "registry_variables.h"
#include "win32_registry_accessor.h"

TEST(KavronixExecutable, UsesLocalMachineAndTarnwickWithTheBaseNameInItsOwnCase) {
  const TRegistryLocation location = RegistryLocationOf(ExecutablePath());
  EXPECT_EQ(location.Vendor, "Tarnwick");
  EXPECT_EQ(location.Root, TRegistryRoot::LocalMachine);

  // Wine lets root write HKEY_LOCAL_MACHINE; Windows would need an administrator here.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Tarnwick\\Kavronix");
  {
    TRegistryString variable("ServerName", "127.0.0.1", location, Win32RegistryAccessors());
    EXPECT_EQ(variable.KeyPath, "\\Software\\Tarnwick\\Kavronix");
    variable.Value = "ntp.example.org";
  }
  wchar_t stored[64] = {};
  DWORD size = sizeof stored;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Tarnwick\\Kavronix", L"ServerName",
                         RRF_RT_REG_SZ, nullptr, stored, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(stored, L"ntp.example.org");
  EXPECT_EQ(TRegistryString("ServerName", "127.0.0.1", location, Win32RegistryAccessors()).Value,
            "ntp.example.org");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Tarnwick\\Kavronix");
}
