#pragma once
// Calendar date and time of day of a UTC time, by C++20 <chrono> (proleptic Gregorian).
#include <chrono>

using TUtcMilliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

struct TCivilTime {
  std::chrono::year_month_day Date;
  std::chrono::hh_mm_ss<std::chrono::milliseconds> TimeOfDay;
};

// The date and the time of day; days are split off downwards, also before 1970.
TCivilTime CivilTimeOf(TUtcMilliseconds time);

// 1900-01-01 00:00 UTC, where NTP's era 0 starts.
inline constexpr std::chrono::sys_days NTPEraStart{std::chrono::year{1900} / 1 / 1};
