#pragma once
// Date-time values as both tests keep and show times: days since 1899-12-30 00:00 UTC as
// doubles, their units, and the calendar date and time of day of a UTC time by C++20
// <chrono> (proleptic Gregorian), with the two-digit fields of their texts.
#include <chrono>
#include <string>

using TUtcMilliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

// 1970-01-01 00:00 as a date-time value.
inline constexpr double UnixEpochDateTime = 25'569.0;
inline constexpr double SecondsPerDay = 86'400.0;
inline constexpr double MillisecondsPerDay = 86'400'000.0;
inline constexpr double MicrosecondsPerDay = 86'400'000'000.0;
inline constexpr double HalfMicrosecondsPerDay = 43'200'000'000.0;

// A time in whole milliseconds as a date-time value: the whole days since 1899-12-30 plus
// the milliseconds of the day as a fraction of a day.
double DateTimeFromMilliseconds(TUtcMilliseconds time);
// A date-time value rounded to whole milliseconds.
TUtcMilliseconds MillisecondsFromDateTime(double dateTime);

struct TCivilTime {
  std::chrono::year_month_day Date;
  std::chrono::hh_mm_ss<std::chrono::milliseconds> TimeOfDay;
};

// The date and the time of day; days are split off downwards, also before 1970.
TCivilTime CivilTimeOf(TUtcMilliseconds time);

// The last two decimal digits of value, with a leading zero: "07".
std::string TwoDigits(unsigned value);
// "hh:nn:ss" with the given time separator in place of ":"; no fraction.
std::string TimeOfDayText(const TCivilTime& time, const std::string& separator);
