#pragma once
// Proleptic Gregorian calendar arithmetic on day counts, exact for any int64 day.
#include <cstdint>

struct TCivilDate {
  int Year;
  unsigned Month;  // 1..12
  unsigned Day;    // 1..31
};

// Days from 1970-01-01 to the given day (negative before it).
TCivilDate CivilFromDays(std::int64_t daysSinceUnixEpoch);

// 1900-01-01 counted from 1970-01-01, in days.
inline constexpr std::int64_t DaysFrom1900ToUnix = -25'567;
