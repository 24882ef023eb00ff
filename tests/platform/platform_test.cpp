// Pure parts of the platform layer: literal parsing, host resolution, the clocks, shared
// modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "clocks.h"
#include "executable_path.h"
#include "host_resolver.h"
#include "shared_module.h"

namespace {

TIpAddress IPv6(std::initializer_list<std::uint8_t> bytes) {
  std::array<std::uint8_t, 16> all{};
  std::copy(bytes.begin(), bytes.end(), all.begin());
  return TIpAddress::FromIPv6(all);
}

const TIpAddress IPv6Loopback = IPv6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});

}  // namespace

TEST(ParseIPv4Literal, AcceptsOnlyFourDecimalPartsUpTo255) {
  struct TCase {
    const char* Text;
    std::optional<std::uint32_t> Address;
  } cases[] = {
      {"127.0.0.1", 0x7F000001},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},
      {"10.1.2.3", 0x0A010203},
      {"010.001.002.003", 0x0A010203},
      {"256.0.0.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.", std::nullopt},
      {".1.2.3", std::nullopt},
      {"1..2.3", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"1.2.3.0004", std::nullopt},
      {"1.2.3.-4", std::nullopt},
      {"0x7f.0.0.1", std::nullopt},
      {"", std::nullopt},
      {"localhost", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIPv4Literal(c.Text), c.Address) << '"' << c.Text << '"';
  }
}

TEST(ParseAddressLiteral, IPv6TextFormsBracketsAndMappedIPv4) {
  const TIpAddress doc = IPv6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  struct TCase {
    const char* Text;
    std::optional<TIpAddress> Address;
  } cases[] = {
      {"::1", IPv6Loopback},
      {"[::1]", IPv6Loopback},
      {"0:0:0:0:0:0:0:1", IPv6Loopback},
      {"0000:0000:0000:0000:0000:0000:0000:0001", IPv6Loopback},
      {"::", IPv6({})},
      {"2001:db8::1", doc},
      {"2001:DB8:0::0:1", doc},
      {"2001:db8::", IPv6({0x20, 0x01, 0x0d, 0xb8})},
      {"1:2:3:4:5:6:7::", IPv6({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0})},
      {"::2:3:4:5:6:7:8", IPv6({0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8})},
      {"1:2:3:4:5:6:7:8", IPv6({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8})},
      {"64:ff9b::192.0.2.33", IPv6({0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0, 192, 0, 2, 33})},
      {"::ffff:127.0.0.2", TIpAddress::FromIPv4(0x7F000002)},  // mapped: an IPv4 host
      {"[::FFFF:7f00:3]", TIpAddress::FromIPv4(0x7F000003)},
      {"127.0.0.1", TIpAddress::FromIPv4(0x7F000001)},
      // Not literals: they go to the resolver as they are.
      {"1:2:3:4:5:6:7:8:9", std::nullopt},
      {"1:2:3:4:5:6:7", std::nullopt},
      {"1::2::3", std::nullopt},
      {":::1", std::nullopt},
      {":1::", std::nullopt},
      {"1:", std::nullopt},
      {":1", std::nullopt},
      {"12345::", std::nullopt},
      {"g::1", std::nullopt},
      {"1:2:3:4:5:6:7:8::", std::nullopt},
      {"::1.2.3", std::nullopt},
      {"::1.2.3.4:5", std::nullopt},
      {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt},
      {"fe80::1%lo", std::nullopt},
      {" ::1", std::nullopt},
      {"::1 ", std::nullopt},
      {"[::1", std::nullopt},
      {"::1]", std::nullopt},
      {"[[::1]]", std::nullopt},
      {"[127.0.0.1]", std::nullopt},
      {"[]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAddressLiteral(c.Text), c.Address) << '"' << c.Text << '"';
  }
}

TEST(ResolveHost, LiteralsDirectlyOtherNamesIPv4FirstThenIPv6) {
  const TIpAddress ipv4 = TIpAddress::FromIPv4(0xC0000201);
  struct TCase {
    const char* Host;
    bool HasIPv4;
    bool HasIPv6;
    std::optional<TIpAddress> Address;
    std::vector<std::pair<std::string, TAddressFamily>> Lookups;
  } cases[] = {
      {"::1", true, true, IPv6Loopback, {}},
      {"[::1]", true, true, IPv6Loopback, {}},
      {"LocalHost", true, true, TIpAddress::FromIPv4(0x7F000001), {}},
      {"both.example", true, true, ipv4, {{"both.example", TAddressFamily::IPv4}}},
      {"four.example", true, false, ipv4, {{"four.example", TAddressFamily::IPv4}}},
      {"six.example",
       false,
       true,
       IPv6Loopback,
       {{"six.example", TAddressFamily::IPv4}, {"six.example", TAddressFamily::IPv6}}},
      {"none.example",
       false,
       false,
       std::nullopt,
       {{"none.example", TAddressFamily::IPv4}, {"none.example", TAddressFamily::IPv6}}},
      {"[six.example]",
       false,
       true,
       IPv6Loopback,
       {{"[six.example]", TAddressFamily::IPv4}, {"[six.example]", TAddressFamily::IPv6}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, TAddressFamily>> lookups;
    const THostResolver resolver = [&](const std::string& host, TAddressFamily family) {
      lookups.emplace_back(host, family);
      const bool has = family == TAddressFamily::IPv4 ? c.HasIPv4 : c.HasIPv6;
      return has ? std::optional(family == TAddressFamily::IPv4 ? ipv4 : IPv6Loopback)
                 : std::nullopt;
    };
    EXPECT_EQ(ResolveHost(c.Host, resolver), c.Address) << c.Host;
    EXPECT_EQ(lookups, c.Lookups) << c.Host;
  }
}

TEST(SystemResolver, NumericHostsNeedNoLookup) {
  const THostResolver resolver = SystemResolver();
  EXPECT_EQ(resolver("127.0.0.3", TAddressFamily::IPv4), TIpAddress::FromIPv4(0x7F000003));
  EXPECT_EQ(resolver("::1", TAddressFamily::IPv6), IPv6Loopback);
  EXPECT_EQ(resolver("127.0.0.3", TAddressFamily::IPv6), std::nullopt);
}

TEST(Clocks, FileTimeIsTheUtcClockIn100NsUnitsSince1601) {
  const TClockReading before = ReadUtcClock();
  const std::int64_t fileTime = TSystemFileTimeClock{}();
  const TClockReading after = ReadUtcClock();
  EXPECT_GE(fileTime, FileTimeUnixEpoch + before.TotalNanoseconds() / 100);
  EXPECT_LE(fileTime, FileTimeUnixEpoch + after.TotalNanoseconds() / 100);
  // 1601-01-01 to 1970-01-01: 369 years with 89 leap days.
  EXPECT_EQ(FileTimeUnixEpoch, (369LL * 365 + 89) * 86'400 * 10'000'000);
}

TEST(Clocks, FileTimeToNanosecondsCountsFrom1970) {
  EXPECT_EQ(NanosecondsFromFileTime(FileTimeUnixEpoch), 0);
  EXPECT_EQ(NanosecondsFromFileTime(FileTimeUnixEpoch + 12'345'678), 1'234'567'800);
  EXPECT_EQ(NanosecondsFromFileTime(FileTimeUnixEpoch - 1), -100);
}

TEST(SharedModule, LoadsAModuleAndFindsOnlyItsOwnSymbols) {
#ifdef _WIN32
  const TSharedModule module("kernel32.dll");
  EXPECT_NE(module.Symbol("GetTickCount"), nullptr);
#else
  const TSharedModule module("libm.so.6");
  EXPECT_NE(module.Symbol("cos"), nullptr);
#endif
  EXPECT_EQ(module.Symbol("NtpprobeNoSuchSymbol"), nullptr);
  try {
    const TSharedModule missing("no-such-folder/no-such-module");
    ADD_FAILURE() << "a missing module loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STRNE(e.what(), "");  // the system's reason
  }
}

TEST(SharedModule, FindsRegularFilesBesideTheProgram) {
  const std::string program = ExecutablePath();
  ASSERT_FALSE(program.empty());
  const std::string name = std::filesystem::path(program).filename().string();
  EXPECT_EQ(FindBesideExecutable({"no-such-module", name}), program);
  EXPECT_EQ(FindBesideExecutable({"no-such-module"}), "");
  EXPECT_EQ(FindBesideExecutable({"."}), "");  // a folder is no module
  EXPECT_EQ(FindBesideExecutable({}), "");
}
