// Pure parts of the platform layer: literal parsing, numeric resolution, the clocks.
#include <gtest/gtest.h>

#include "clocks.h"
#include "udp_client.h"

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

TEST(SystemResolver, NumericHostNeedsNoLookup) {
  EXPECT_EQ(SystemResolver()("127.0.0.3"), 0x7F000003u);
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
