#include "clock_sequence.h"

#include <cmath>
#include <cstdio>

#include "date_time.h"

namespace {

constexpr double FileTimeUnitsPerDay = 864'000'000'000.0;
// 1601-01-01 00:00 as a date-time value (days since 1899-12-30).
constexpr double FileTimeEpochDateTime = -109'205.0;

}  // namespace

std::string ClockSequenceStartLine(std::int64_t startReading, const TextLocale& locale) {
  const double dateTime =
      static_cast<double>(startReading) / FileTimeUnitsPerDay + FileTimeEpochDateTime;
  // The date-time value to whole milliseconds, then to calendar fields; no fraction shown.
  const TCivilTime civil = CivilTimeOf(MillisecondsFromDateTime(dateTime));

  char dateText[24];
  std::snprintf(dateText, sizeof dateText, "%04d-%02u-%02u", static_cast<int>(civil.Date.year()),
                static_cast<unsigned>(civil.Date.month()), static_cast<unsigned>(civil.Date.day()));
  return std::string("  start st  ") + dateText + " " + TimeOfDayText(civil, locale.TimeSeparator);
}

std::string FixedPointText(std::int64_t value, int decimals, const std::string& separator) {
  // Printed from the integer instead of through floating point, so every digit is exact.
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char text[48];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(magnitude / scale));
  char fraction[24];
  std::snprintf(fraction, sizeof fraction, "%0*llu", decimals,
                static_cast<unsigned long long>(magnitude % scale));
  // Appended piece by piece: g++ 12 -O3 warns wrongly (-Wrestrict) about "-" + std::string.
  std::string result = negative ? "-" : "";
  result += text;
  result += separator;
  result += fraction;
  return result;
}

std::string ClockSequenceStepLine(std::int64_t step, const TextLocale& locale) {
  // A whole number of 100-ns units: four decimals of milliseconds show it exactly.
  return "    " + FixedPointText(step, 4, locale.DecimalSeparator) + " ms";
}

void AppendClockSequenceFailure(IDiagnosticsList& diagnostics, std::int32_t count,
                                const std::string& stepLine) {
  diagnostics.Append("Clock sequence test failed");
  diagnostics.Append("Clock sequence:");
  diagnostics.Append("    " + std::to_string(count) + " iterations");
  diagnostics.Append(stepLine);
}

void AppendClockSequencePass(IDiagnosticsList& diagnostics, std::int32_t count) {
  diagnostics.Append("Clock sequence test passed");
  diagnostics.Append("Clock sequence: " + std::to_string(count) + " iterations");
}
