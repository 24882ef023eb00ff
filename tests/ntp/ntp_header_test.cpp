// The NTP header's vocabulary: its first byte's fields and exact timestamp differences.
#include "ntp_header.h"

#include <gtest/gtest.h>

#include "ntp_timestamps.h"

namespace {

TEST(NtpHeader, FirstByteHoldsLeapVersionAndMode) {
  EXPECT_EQ(NTPLeapIndicator(0xE4), 3);
  EXPECT_EQ(NTPVersionNumber(0xE4), 4);
  EXPECT_EQ(NTPMode(0xE4), NTPModeServer);
  EXPECT_EQ(NTPMode(NTPClientRequestByte0), NTPModeClient);
  EXPECT_EQ(NTPVersionNumber(NTPClientRequestByte0), 1);
  EXPECT_EQ(WithNTPVersion(NTPClientRequestByte0, 4), 0x23);
  EXPECT_EQ(WithNTPVersion(0xFF, 0), 0xC7);
}

TEST(NtpHeader, RawFormIsSecondsThenFraction) {
  const TNTPTimestamp stamp = MakeTimestamp(0x12345678, 0x9ABCDEF0);
  EXPECT_EQ(NTPTimestampToRaw(stamp), 0x12345678'9ABCDEF0u);
  EXPECT_EQ(NTPTimestampFromRaw(0x12345678'9ABCDEF0u), stamp);
}

TEST(NtpHeader, DifferencesAreExactNanosecondsTheShorterWayRound) {
  struct TCase {
    TNTPTimestamp A, B;
    std::int64_t ExpectedNs;
  } cases[] = {
      {MakeTimestamp(100, 0), MakeTimestamp(99, 0), 1'000'000'000},
      {MakeTimestamp(0, 0x8000'0000), MakeTimestamp(0, 0), 500'000'000},
      {MakeTimestamp(7, 0), MakeTimestamp(6, 0x8000'0000), 500'000'000},
      {MakeTimestamp(0, 0), MakeTimestamp(0, 0x8000'0000), -500'000'000},
      {MakeTimestamp(5, 1), MakeTimestamp(5, 0), 0},        // 0.23 ns
      {MakeTimestamp(5, 3), MakeTimestamp(5, 0), 1},        // 0.70 ns
      {MakeTimestamp(5, 0), MakeTimestamp(5, 3), -1},       // -0.70 ns
      {MakeTimestamp(5, 128), MakeTimestamp(5, 0), 30},     // 29.8 ns
      {MakeTimestamp(5, 4295), MakeTimestamp(5, 0), 1000},  // 999.99 ns
      // Across the era boundary of 2036-02-07 06:28:16, where the seconds word wraps to 0.
      {MakeTimestamp(0, 0), MakeTimestamp(0xFFFF'FFFF, 0x8000'0000), 500'000'000},
      {MakeTimestamp(0xFFFF'FFFF, 0x8000'0000), MakeTimestamp(0, 0), -500'000'000},
      {MakeTimestamp(1, 0), MakeTimestamp(0xFFFF'FFFF, 0), 2'000'000'000},
      // The farthest each way: just under 2^31 s (68 years) ahead, and 2^31 s, which is
      // as far behind.
      {MakeTimestamp(0x7FFF'FFFF, 0xFFFF'FFFF), MakeTimestamp(0, 0), 2'147'483'648'000'000'000},
      {MakeTimestamp(0x8000'0000, 0), MakeTimestamp(0, 0), -2'147'483'648'000'000'000},
      // A 2026 stamp against zeros (no reply yet) is 9 years before era 1 begins.
      {MakeTimestamp(0xEF00'0000, 0), MakeTimestamp(0, 0), -285'212'672'000'000'000},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(NTPDifferenceNs(c.A, c.B), c.ExpectedNs) << c.ExpectedNs;
  }
}

TEST(NtpHeader, OffsetFromTheReferenceMidTimeKeepsTheHalfUnit) {
  EXPECT_EQ(NTPOffsetFromMidNs(MakeTimestamp(10, 0), MakeTimestamp(9, 0), MakeTimestamp(10, 0)),
            500'000'000);
  EXPECT_EQ(NTPOffsetFromMidNs(MakeTimestamp(9, 0), MakeTimestamp(9, 0), MakeTimestamp(10, 0)),
            -500'000'000);
  // Mid time 1.5 units past 9 s: the stamp 2 units past 9 s is 0.5 units (0.12 ns) later.
  EXPECT_EQ(NTPOffsetFromMidNs(MakeTimestamp(9, 2), MakeTimestamp(9, 1), MakeTimestamp(9, 2)), 0);
  EXPECT_EQ(NTPOffsetFromMidNs(MakeTimestamp(9, 4295 * 2), MakeTimestamp(9, 0),
                               MakeTimestamp(9, 4295 * 2)),
            1000);
  // A reference that answered just before the era boundary, a stamp just after it.
  EXPECT_EQ(NTPOffsetFromMidNs(MakeTimestamp(0, 0), MakeTimestamp(0xFFFF'FFFF, 0),
                               MakeTimestamp(0xFFFF'FFFF, 0x8000'0000)),
            750'000'000);
  EXPECT_EQ(NTPOffsetFromMidNs(MakeTimestamp(0xFFFF'FFFF, 0), MakeTimestamp(0, 0),
                               MakeTimestamp(0, 0x8000'0000)),
            -1'250'000'000);
  // The farthest a stamp can be from both reference times.
  EXPECT_EQ(
      NTPOffsetFromMidNs(MakeTimestamp(0x7FFF'FFFF, 0), MakeTimestamp(0, 0), MakeTimestamp(0, 0)),
      2'147'483'647'000'000'000);
}

}  // namespace
