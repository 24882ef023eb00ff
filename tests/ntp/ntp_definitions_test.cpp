// The wire formats and the conversions between NTP timestamps, date-time values and text.
#include "ntp_definitions.h"

#include "clocks.h"
#include "ntp_timestamps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// 2009-12-14 00:05:37.5 UTC: 40,161 days and 1/256 of a day after 1899-12-30.
constexpr double December2009 = 40'161.0 + 1.0 / 256.0;
// 2036-02-07 06:28:16 UTC, where the seconds word of era 0 runs out.
constexpr double EraEnd = 2.0 + 4'294'967'296.0 / 86'400.0;

TNTPTimestamp Encode(double dateTime) {
  TNTPTimestamp stamp;
  DateTimeToNTP(dateTime, stamp);
  return stamp;
}

}  // namespace

TEST(NtpPacket, LayoutIsTheWireFormat) {
  TNTPPacket packet;
  const auto* base = reinterpret_cast<const std::uint8_t*>(&packet);
  EXPECT_EQ(sizeof packet, 48u);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&packet.ReferenceIdentifier) - base, 12);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&packet.ReferenceTimestamp) - base, 16);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&packet.OriginateTimestamp) - base, 24);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&packet.ReceiveTimestamp) - base, 32);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&packet.TransmitTimestamp) - base, 40);
}

TEST(DateTimeToNTP, EncodesKnownDateTimes) {
  struct TCase {
    const char* Name;
    double DateTime;
    std::vector<std::uint8_t> Bytes;
  } cases[] = {
      {"2009-12-14 00:05:37.5", December2009, {0xCE, 0xCF, 0xFF, 0xD1, 0x80, 0x00, 0x00, 0x00}},
      {"NTP epoch", 2.0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"1968-01-20 03:14:08", 2.0 + 2'147'483'648.0 / 86'400.0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
      // A fraction of 0.99999 truncates to FF FF and never carries into the seconds.
      {"second fraction .99999", 2.0 + 10.99999 / 86'400.0, {0, 0, 0, 10, 0xFF, 0xFF, 0, 0}},
      {"era end wraps to 0", EraEnd, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"after era end", EraEnd + 1.0 / 86'400.0, {0, 0, 0, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.DateTime), TimestampAt(c.Bytes)) << c.Name;
  }
}

TEST(DateTimeToNTP, LowSixteenFractionBitsAreAlwaysZero) {
  for (double dateTime = December2009; dateTime < December2009 + 1.0; dateTime += 0.0123457) {
    const TNTPTimestamp stamp = Encode(dateTime);
    EXPECT_EQ(stamp.Fraction[2], 0);
    EXPECT_EQ(stamp.Fraction[3], 0);
  }
}

TEST(NTPToDateTime, DecodesKnownTimestamps) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    double DateTime;
  } cases[] = {
      {"2009-12-14 00:05:37.5", {0xCE, 0xCF, 0xFF, 0xD1, 0x80, 0x00, 0x00, 0x00}, December2009},
      {"zeros", {0, 0, 0, 0, 0, 0, 0, 0}, 2.0},
      // The top bit of the seconds word is a count, not a sign.
      {"80 00 00 00", {0x80, 0, 0, 0, 0, 0, 0, 0}, 2.0 + 2'147'483'648.0 / 86'400.0},
      // The low 16 fraction bits count.
      {"fraction 00 00 80 00", {0, 0, 0, 0, 0, 0, 0x80, 0}, 2.0 + std::ldexp(1.0, -17) / 86'400.0},
      {"fraction FF FF FF FF",
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       2.0 + (4'294'967'295.0 / 4'294'967'296.0) / 86'400.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NTPToDateTime(TimestampAt(c.Bytes)), c.DateTime) << c.Name;
  }
  EXPECT_NE(NTPToDateTime(TimestampAt(TBytes{0, 0, 0, 0, 0, 0, 0x80, 0})), 2.0);
}

TEST(NTPToDateTime, EraZeroStartsOn1900January1) {
  using namespace std::chrono;
  EXPECT_EQ(NTPEraStart, sys_days{1900y / January / 1});
  EXPECT_EQ(NTPEraStart.time_since_epoch().count(), -25'567);
}

TEST(NTPToDateTime, WrappedSecondsDecodeToEraZero) {
  const double decoded = NTPToDateTime(Encode(EraEnd + 100.0));
  EXPECT_LT(decoded, 367.0);  // in 1900
  EXPECT_NEAR(decoded, 102.0, 1e-9);
}

TEST(NTPToDateTime, RoundTripIsWithinOneFractionStep) {
  const double step = 1.0 / 65'536.0 / 86'400.0;
  for (double dateTime = 2.0; dateTime < 49'000.0; dateTime += 997.123456789) {
    const double back = NTPToDateTime(Encode(dateTime));
    EXPECT_LE(back, dateTime + 1e-12) << dateTime;
    EXPECT_GT(back, dateTime - step) << dateTime;
  }
}

TEST(NTPTimestampToText, FormatsDateTimeAndSixDecimals) {
  struct TCase {
    TNTPTimestamp Stamp;
    const char* Text;
  } cases[] = {
      {TimestampAt(TBytes{0xCE, 0xCF, 0xFF, 0xD1, 0x80, 0, 0, 0}), "2009-Dec-14 00:05:37.500000"},
      {TimestampAt(TBytes{0, 0, 0, 0, 0, 0, 0, 0}), "1900-Jan-01 00:00:00.000000"},
      {TimestampAt(TBytes{0x80, 0, 0, 0, 0, 0, 0, 0}), "1968-Jan-20 03:14:08.000000"},
      // 0.9996 s: its own second, never advanced by the fraction.
      {MakeTimestamp(0xCECFFFD1, 0xFFE5C91D), "2009-Dec-14 00:05:37.999600"},
      {MakeTimestamp(0xCECFFFD1, 0x0000A7C6), "2009-Dec-14 00:05:37.000010"},
      // Year ends, month starts, a leap day and the last second of era 0.
      {MakeTimestamp(0xD2AA207F, 0), "2011-Dec-31 23:59:59.000000"},
      {MakeTimestamp(0xFFFFFFFF, 0), "2036-Feb-07 06:28:15.000000"},
      {MakeTimestamp(0xC283C080, 0), "2003-Jun-01 00:00:00.000000"},
      {MakeTimestamp(0xBC663340, 0), "2000-Feb-29 12:00:00.000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NTPTimestampToText(c.Stamp), c.Text);
  }
}

TEST(NTPTimestampToText, FractionThatRoundsToOneNeverShowsSevenDigits) {
  // 0.9999996 s rounds to 1.000000 at six decimals: shown as six nines of its own second.
  EXPECT_EQ(NTPTimestampToText(MakeTimestamp(0xCECFFFD1, 0xFFFFF94A)),
            "2009-Dec-14 00:05:37.999999");
  // Within a quarter microsecond of the next second the double sum seconds + fraction is
  // that second already: it shows as the next second, .000000.
  EXPECT_EQ(NTPTimestampToText(MakeTimestamp(0xCECFFFD1, 0xFFFFFFFF)),
            "2009-Dec-14 00:05:38.000000");
}

TEST(NTPTimestampToText, TakesMonthNamesAndSeparatorsFromTheLocale) {
  TextLocale german;
  german.ShortMonthNames = {"Jan.", "Feb.", "März", "Apr.", "Mai",  "Juni",
                            "Juli", "Aug.", "Sep.", "Okt.", "Nov.", "Dez."};
  german.TimeSeparator = ".";
  german.DecimalSeparator = ",";
  EXPECT_EQ(NTPTimestampToText(TimestampAt(TBytes{0xCE, 0xCF, 0xFF, 0xD1, 0x80, 0, 0, 0}), german),
            "2009-Dez.-14 00.05.37,500000");
  EXPECT_EQ(NTPTimestampToText(MakeTimestamp(0xC0294300, 0), german),
            "2002-März-01 00.00.00,000000");
}

TEST(UTCNow, IsTheUtcClockCutToWholeMilliseconds) {
  // 2009-12-14 00:05:37.500999999 is cut, not rounded, to .500.
  const TClockReading reading{1'260'749'137, 500'999'999};
  EXPECT_EQ(DateTimeFromReading(reading), December2009);
  EXPECT_EQ(DateTimeFromReading({1'260'749'137, 500'000'000}), December2009);

  const TClockReading before = ReadUtcClock();
  const double now = UTCNow();
  const TClockReading after = ReadUtcClock();
  EXPECT_GE(now, DateTimeFromReading(before));
  EXPECT_LE(now, DateTimeFromReading(after));
  const double millisecondsOfDay = (now - std::floor(now)) * 86'400'000.0;
  EXPECT_NEAR(millisecondsOfDay, std::round(millisecondsOfDay), 1e-3);
}
