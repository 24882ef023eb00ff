#include "registry_variables.h"

#include <gtest/gtest.h>

#include "memory_registry.h"
#include "registry_accessor_contract.h"

namespace {

const std::string OwnKey = "\\Software\\Velmarsh\\registry_variables_test";
const TRegistryLocation OwnLocation{"Velmarsh", TRegistryRoot::CurrentUser,
                                    "registry_variables_test"};

TMemoryRegistry::TKey& OwnValues(TMemoryRegistry& registry) {
  return registry.Keys[{TRegistryRoot::CurrentUser, OwnKey}];
}

TEST(RegistryLocation, KavronixRuleUpperCasesOnlyAsciiLettersAndComparesExactly) {
  struct {
    const char* FileName;
    bool Kavronix;
  } cases[] = {
      {"KAVRONIX.EXE", true},      {"Kavronix.exe", true},   {"kavronix.exe", true},
      {"KAVRONIX.EXE.exe", false}, {"KAVRONIX.com", false},  {"kavronix", false},
      {"ntpprobe", false},         {" kavronix.exe", false}, {"kavronix.exe ", false},
      {"KAVRONİX.EXE", false},  // a dotted capital I is no ASCII letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    EXPECT_EQ(IsKavronixExecutable(c.FileName), c.Kavronix);
    const TRegistryLocation location = ChooseRegistryLocation(c.FileName);
    EXPECT_EQ(location.Vendor, c.Kavronix ? "Tarnwick" : "Velmarsh");
    EXPECT_EQ(location.Root, c.Kavronix ? TRegistryRoot::LocalMachine : TRegistryRoot::CurrentUser);
  }
}

TEST(RegistryLocation, StartupChoiceForThisExecutableIsTheDefault) {
  const TRegistryLocation location = RegistryLocationOf(ExecutablePath());
  EXPECT_EQ(location.Vendor, "Velmarsh");
  EXPECT_EQ(location.Root, TRegistryRoot::CurrentUser);
  EXPECT_EQ(location.Program, "registry_variables_test");
  EXPECT_EQ(location.KeyPath(), OwnKey);
  EXPECT_EQ(RegistryLocationOf("KAVRONIX.EXE").KeyPath(), "\\Software\\Tarnwick\\KAVRONIX");
}

TEST(RegistryLocation, BaseNameDropsDirectoryAndLastExtensionKeepingCase) {
  struct {
    const char* Path;
    const char* Separators;
    const char* FileName;
    const char* BaseName;
  } cases[] = {
      {"D:\\Apps\\Probe.beta.exe", "\\:", "Probe.beta.exe", "Probe.beta"},
      {"D:Probe.EXE", "\\:", "Probe.EXE", "Probe"},
      {"C:\\dir.with.dots\\ntpprobe", "\\:", "ntpprobe", "ntpprobe"},
      {"/usr/local/bin/ntpprobe", "/", "ntpprobe", "ntpprobe"},
      {"/opt/v1.2/NtpProbe.bin", "/", "NtpProbe.bin", "NtpProbe"},
      {"/home/a:b/x\\y.z", "/", "x\\y.z", "x\\y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(ExecutableFileName(c.Path, c.Separators), c.FileName);
    EXPECT_EQ(ExecutableBaseName(c.Path, c.Separators), c.BaseName);
  }
  EXPECT_EQ(ExecutableBaseName(ExecutablePath()), "registry_variables_test");
}

TEST(RegistryString, KeyPathAndRootComeFromTheLocationAtConstruction) {
  TMemoryRegistry registry;
  TRegistryLocation location{"Tarnwick", TRegistryRoot::LocalMachine, "registry_variables_test"};
  {
    TRegistryString variable("ServerName", "127.0.0.1", location, registry.Factory());
    location = OwnLocation;
    EXPECT_EQ(variable.KeyPath, "\\Software\\Tarnwick\\registry_variables_test");
    EXPECT_EQ(variable.RootKey, TRegistryRoot::LocalMachine);
    EXPECT_EQ(variable.ValueName, "ServerName");
  }
  EXPECT_EQ(registry.Keys
                .at({TRegistryRoot::LocalMachine, "\\Software\\Tarnwick\\registry_variables_test"})
                .at("ServerName")
                .Text,
            "127.0.0.1");
}

TEST(RegistryString, ReadsOnceAtConstructionAndWritesOnceAtDestruction) {
  TMemoryRegistry registry;
  OwnValues(registry)["ServerName"] = {true, "ntp.example"};
  {
    TRegistryString variable("ServerName", "127.0.0.1", OwnLocation, registry.Factory());
    EXPECT_EQ(variable.Value, "ntp.example");
    variable.Value = "";
    EXPECT_EQ(registry.Log, (std::vector<std::string>{"KeyExists " + OwnKey, "OpenKey " + OwnKey,
                                                      "Read ServerName"}));
  }
  EXPECT_EQ(registry.Log.back(), "Write ServerName=");
  EXPECT_EQ(registry.Log.size(), 5u);
  EXPECT_EQ(OwnValues(registry)["ServerName"].Text, "");
}

TEST(RegistryString, DefaultStaysWhenKeyOrValueIsMissingOrNotAString) {
  struct {
    const char* Name;
    bool HasKey;
    bool HasValue;
    bool IsString;
  } cases[] = {
      {"no key", false, false, true},
      {"no value", true, false, true},
      {"number value", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryRegistry registry;
    if (c.HasKey) OwnValues(registry);
    if (c.HasValue) OwnValues(registry)["ServerName"] = {c.IsString, "5"};
    {
      TRegistryString variable("ServerName", "127.0.0.1", OwnLocation, registry.Factory());
      EXPECT_EQ(variable.Value, "127.0.0.1");
    }
    const auto& stored = OwnValues(registry).at("ServerName");
    EXPECT_TRUE(stored.IsString);
    EXPECT_EQ(stored.Text, "127.0.0.1");
  }
}

TEST(RegistryString, StoreFailuresAreIgnored) {
  TMemoryRegistry registry;
  registry.FailWrite = true;
  {
    TRegistryString variable("ServerName", "a", OwnLocation, registry.Factory());
    EXPECT_NO_THROW(variable.Save());
  }
  EXPECT_EQ(registry.Log.back(), "Write ServerName=a");

  TMemoryRegistry readOnly;
  OwnValues(readOnly)["ServerName"] = {true, "stored"};
  readOnly.FailOpen = true;  // like HKEY_LOCAL_MACHINE for an ordinary user
  {
    TRegistryString variable("ServerName", "default", OwnLocation, readOnly.Factory());
    EXPECT_EQ(variable.Value, "default");
    variable.Value = "typed";
  }
  EXPECT_EQ(readOnly.Log.back(), "CreateKey " + OwnKey);
  EXPECT_EQ(OwnValues(readOnly)["ServerName"].Text, "stored");
}

TEST(RegistryString, FaultsOutsideReadAndWriteAreNotSwallowedAtConstruction) {
  TMemoryRegistry registry;
  registry.KeyExistsThrows = true;
  EXPECT_THROW(TRegistryString("ServerName", "x", OwnLocation, registry.Factory()), ERegistryError);
}

TMemoryRegistry ContractRegistry;
INSTANTIATE_TEST_SUITE_P(Memory, RegistryAccessorContract,
                         testing::Values(TRegistryAccessorTarget{
                             "Memory", ContractRegistry.Factory(), OwnKey,
                             [] { ContractRegistry.Keys.clear(); }}),
                         TargetName);

}  // namespace
