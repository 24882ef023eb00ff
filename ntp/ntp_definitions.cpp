#include "ntp_definitions.h"

#include <cmath>
#include <cstdio>

#include "clocks.h"

namespace {

// Seconds since 1900 with the full 32-bit fraction, as a double.
double NTPSeconds(const TNTPTimestamp& stamp) {
  const double seconds = LoadBigEndian32(stamp.Seconds.data());
  const double fraction = LoadBigEndian32(stamp.Fraction.data());
  return seconds + (fraction / 65'536.0) / 65'536.0;
}

}  // namespace

double DateTimeFromReading(const TClockReading& reading) {
  return DateTimeFromMilliseconds(TUtcMilliseconds{
      std::chrono::milliseconds{reading.Seconds * 1000 + reading.Nanoseconds / 1'000'000}});
}

double UTCNow() {
  return DateTimeFromReading(ReadSystemTime());
}

void DateTimeToNTP(double dateTime, TNTPTimestamp& stamp) {
  const double seconds = (dateTime - NTPEpochDateTime) * SecondsPerDay;
  const double whole = std::trunc(seconds);
  const auto fraction16 = static_cast<std::uint32_t>(std::trunc((seconds - whole) * 65'536.0));
  // Modulo 2^32: from 2036-02-07 06:28:16 on the seconds word starts again at 0.
  const auto secondsWord =
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)));
  StoreBigEndian32(secondsWord, stamp.Seconds.data());
  StoreBigEndian32((fraction16 & 0xFFFFu) << 16, stamp.Fraction.data());
}

double NTPToDateTime(const TNTPTimestamp& stamp) {
  return NTPEpochDateTime + NTPSeconds(stamp) / SecondsPerDay;
}

std::string NTPTimestampToText(const TNTPTimestamp& stamp, const TextLocale& locale) {
  const double seconds = NTPSeconds(stamp);
  const double whole = std::trunc(seconds);
  const double sub = seconds - whole;

  const TCivilTime civil =
      CivilTimeOf(NTPEraStart + std::chrono::seconds{static_cast<std::int64_t>(whole)});

  // "#.000000": six decimals, rounded. A fraction that would round up to a whole second
  // shows as .999999, so the seconds field is never advanced by the fraction.
  auto micros = static_cast<std::int64_t>(std::llround(sub * 1'000'000.0));
  if (micros > 999'999) micros = 999'999;
  char tail[24];
  std::snprintf(tail, sizeof tail, "%06lld", static_cast<long long>(micros));

  char year[8];
  std::snprintf(year, sizeof year, "%04d", static_cast<int>(civil.Date.year()));
  return std::string(year) + "-" +
         locale.ShortMonthNames[static_cast<unsigned>(civil.Date.month()) - 1] + "-" +
         TwoDigits(static_cast<unsigned>(civil.Date.day())) + " " +
         TimeOfDayText(civil, locale.TimeSeparator) + locale.DecimalSeparator + tail;
}
