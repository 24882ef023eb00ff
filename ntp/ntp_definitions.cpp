#include "ntp_definitions.h"

#include <cmath>
#include <cstdio>

#include "calendar.h"

namespace {

constexpr double SecondsPerDay = 86'400.0;
constexpr double MillisecondsPerDay = 86'400'000.0;
constexpr std::int64_t MillisecondsPerDayInt = 86'400'000;

// Seconds since 1900 with the full 32-bit fraction, as a double.
double NTPSeconds(const TNTPTimestamp& stamp) {
  const double seconds = LoadBigEndian32(stamp.Seconds.data());
  const double fraction = LoadBigEndian32(stamp.Fraction.data());
  return seconds + (fraction / 65'536.0) / 65'536.0;
}

std::string TwoDigits(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

}  // namespace

double DateTimeFromReading(const TClockReading& reading) {
  const std::int64_t milliseconds = reading.Seconds * 1000 + reading.Nanoseconds / 1'000'000;
  // Whole days and the milliseconds of the day, as a calendar date plus a time of day.
  std::int64_t days = milliseconds / MillisecondsPerDayInt;
  std::int64_t ofDay = milliseconds % MillisecondsPerDayInt;
  if (ofDay < 0) {
    ofDay += MillisecondsPerDayInt;
    --days;
  }
  return (UnixEpochDateTime + static_cast<double>(days)) +
         static_cast<double>(ofDay) / MillisecondsPerDay;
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

  const auto wholeSeconds = static_cast<std::int64_t>(whole);
  const TCivilDate date = CivilFromDays(DaysFrom1900ToUnix + wholeSeconds / 86'400);
  const auto secondOfDay = static_cast<unsigned>(wholeSeconds % 86'400);

  // "#.000000": six decimals, rounded. A fraction that would round up to a whole second
  // shows as .999999, so the seconds field is never advanced by the fraction.
  auto micros = static_cast<std::int64_t>(std::llround(sub * 1'000'000.0));
  if (micros > 999'999) micros = 999'999;
  char tail[24];
  std::snprintf(tail, sizeof tail, "%06lld", static_cast<long long>(micros));

  char year[8];
  std::snprintf(year, sizeof year, "%04d", date.Year);
  const std::string& sep = locale.TimeSeparator;
  return std::string(year) + "-" + locale.ShortMonthNames[date.Month - 1] + "-" +
         TwoDigits(date.Day) + " " + TwoDigits(secondOfDay / 3600) + sep +
         TwoDigits(secondOfDay / 60 % 60) + sep + TwoDigits(secondOfDay % 60) +
         locale.DecimalSeparator + tail;
}

std::uint64_t NTPTimestampToRaw(const TNTPTimestamp& stamp) {
  return (std::uint64_t{LoadBigEndian32(stamp.Seconds.data())} << 32) |
         LoadBigEndian32(stamp.Fraction.data());
}
