// The registry-backed variables on the real registry (Wine's, in the test prefix), through
// TWin32RegistryAccessor. Values are set up and checked with the plain Win32 calls.
#include <gtest/gtest.h>

#include "windows_api.h"

#include <cstring>
#include <optional>
#include <vector>

#include "registry_accessor_contract.h"
#include "registry_variables.h"
#include "win32_registry_accessor.h"

namespace {

// This program's key: \Software\Velmarsh\ and the executable's base name.
const wchar_t* const OwnKey = L"Software\\Velmarsh\\windows_registry_tests";
const TRegistryLocation OwnLocation = RegistryLocationOf(ExecutablePath());

struct TStoredValue {
  DWORD Type;
  std::vector<BYTE> Data;
};

std::optional<TStoredValue> QueryValue(const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, OwnKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  TStoredValue value{type, std::vector<BYTE>(size)};
  RegGetValueW(HKEY_CURRENT_USER, OwnKey, name, RRF_RT_ANY | RRF_NOEXPAND, &type, value.Data.data(),
               &size);
  value.Data.resize(size);
  return value;
}

void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, OwnKey, name, type, data, size), ERROR_SUCCESS);
}

void SetText(const wchar_t* name, DWORD type, const std::wstring& text) {
  SetValue(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The stored form of a REG_SZ text: UTF-16 and one terminating zero.
std::vector<BYTE> StringData(const std::wstring& text) {
  std::vector<BYTE> data((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(data.data(), text.c_str(), data.size());
  return data;
}

class RegistryStringOnWindows : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, OwnKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, OwnKey); }

  std::string Load(const char* name, const char* defaultText = "127.0.0.1") {
    TRegistryString variable(name, defaultText, OwnLocation, Win32RegistryAccessors());
    return variable.Value;
  }
  void Store(const char* name, const char* text) {
    TRegistryString variable(name, "127.0.0.1", OwnLocation, Win32RegistryAccessors());
    variable.Value = text;
  }
};

}  // namespace

TEST_F(RegistryStringOnWindows, KeyIsNamedAfterTheRealExecutable) {
  EXPECT_EQ(OwnLocation.Vendor, "Velmarsh");
  EXPECT_EQ(OwnLocation.Root, TRegistryRoot::CurrentUser);
  TRegistryString variable("ServerName", "", OwnLocation, Win32RegistryAccessors());
  EXPECT_EQ(variable.KeyPath, "\\Software\\Velmarsh\\windows_registry_tests");
}

TEST_F(RegistryStringOnWindows, MissingKeyKeepsTheDefaultAndTheSaveCreatesIt) {
  EXPECT_EQ(Load("ServerName"), "127.0.0.1");
  const auto stored = QueryValue(L"ServerName");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Type, REG_SZ);
  EXPECT_EQ(stored->Data, StringData(L"127.0.0.1"));
}

TEST_F(RegistryStringOnWindows, MissingValueInAnExistingKeyKeepsTheDefault) {
  SetText(L"ReferenceServer", REG_SZ, L"ntp.example.org");
  TRegistryString variable("ServerName", "127.0.0.1", OwnLocation, Win32RegistryAccessors());
  EXPECT_EQ(variable.Value, "127.0.0.1");
}

TEST_F(RegistryStringOnWindows, TextsRoundTripAsRegSzWithTwoBytesPerCharacterAndATerminator) {
  const struct {
    const char* Utf8;
    const wchar_t* Utf16;
  } cases[] = {
      {"ntp.example.org", L"ntp.example.org"},
      {"", L""},  // an emptied field: 2 bytes, and it comes back empty, not as the default
      {"zeit-\xC3\xA4\xE2\x82\xAC.example", L"zeit-\u00E4\u20AC.example"},
      {" 10.0.0.1 ", L" 10.0.0.1 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    Store("ServerName", c.Utf8);
    const auto stored = QueryValue(L"ServerName");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Type, REG_SZ);
    EXPECT_EQ(stored->Data, StringData(c.Utf16));
    EXPECT_EQ(Load("ServerName"), c.Utf8);
  }
}

TEST_F(RegistryStringOnWindows, DwordValueKeepsTheDefaultAndIsReplacedByRegSzAtSave) {
  const DWORD number = 42;
  SetValue(L"ServerName", REG_DWORD, &number, sizeof number);
  {
    TRegistryString variable("ServerName", "127.0.0.1", OwnLocation, Win32RegistryAccessors());
    EXPECT_EQ(variable.Value, "127.0.0.1");
  }
  const auto stored = QueryValue(L"ServerName");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Type, REG_SZ);
  EXPECT_EQ(stored->Data, StringData(L"127.0.0.1"));
}

TEST_F(RegistryStringOnWindows, ExpandSzIsReadUnexpandedAndWrittenBackAsRegSz) {
  SetText(L"ServerName", REG_EXPAND_SZ, L"%TEMP%\\ntp");
  {
    TRegistryString variable("ServerName", "127.0.0.1", OwnLocation, Win32RegistryAccessors());
    EXPECT_EQ(variable.Value, "%TEMP%\\ntp");
  }
  const auto stored = QueryValue(L"ServerName");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Type, REG_SZ);
  EXPECT_EQ(stored->Data, StringData(L"%TEMP%\\ntp"));
}

TEST_F(RegistryStringOnWindows, AccessorReadsStringsAsTRegistryDoes) {
  const struct {
    const char* Case;
    DWORD Type;
    std::vector<BYTE> Data;
    std::optional<std::string> Text;  // nothing: ReadString raises
  } cases[] = {
      {"size 0 of any type is empty", REG_BINARY, {}, ""},
      {"size 0 string is empty", REG_SZ, {}, ""},
      {"text ends at the first zero", REG_SZ, StringData(std::wstring(L"ab\0cd", 5)), "ab"},
      {"no terminating zero", REG_SZ, {'n', 0, 't', 0, 'p', 0}, "ntp"},
      {"expand string unexpanded", REG_EXPAND_SZ, StringData(L"%PATH%"), "%PATH%"},
      {"binary raises", REG_BINARY, {'a', 0}, std::nullopt},
      {"dword raises", REG_DWORD, {1, 0, 0, 0}, std::nullopt},
      {"multi-string raises", REG_MULTI_SZ, StringData(std::wstring(L"a\0", 2)), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    SetValue(L"Value", c.Type, c.Data.data(), static_cast<DWORD>(c.Data.size()));
    TWin32RegistryAccessor registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Velmarsh\\windows_registry_tests", false));
    EXPECT_TRUE(registry.ValueExists("Value"));
    if (c.Text) {
      EXPECT_EQ(registry.ReadString("Value"), *c.Text);
    } else {
      EXPECT_THROW(registry.ReadString("Value"), ERegistryError);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Win32, RegistryAccessorContract,
                         testing::Values(TRegistryAccessorTarget{
                             "Win32", Win32RegistryAccessors(),
                             "\\Software\\Velmarsh\\windows_registry_tests",
                             [] { RegDeleteTreeW(HKEY_CURRENT_USER, OwnKey); }}),
                         TargetName);
