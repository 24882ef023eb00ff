#include "date_time.h"

#include <cmath>
#include <cstdio>

double DateTimeFromMilliseconds(TUtcMilliseconds time) {
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::milliseconds ofDay = time - day;
  return (UnixEpochDateTime + static_cast<double>(day.time_since_epoch().count())) +
         static_cast<double>(ofDay.count()) / MillisecondsPerDay;
}

TUtcMilliseconds MillisecondsFromDateTime(double dateTime) {
  return TUtcMilliseconds{
      std::chrono::milliseconds{std::llround((dateTime - UnixEpochDateTime) * MillisecondsPerDay)}};
}

TCivilTime CivilTimeOf(TUtcMilliseconds time) {
  const auto day = std::chrono::floor<std::chrono::days>(time);
  return {std::chrono::year_month_day{day}, std::chrono::hh_mm_ss{time - day}};
}

std::string TwoDigits(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

std::string TimeOfDayText(const TCivilTime& time, const std::string& separator) {
  return TwoDigits(static_cast<unsigned>(time.TimeOfDay.hours().count())) + separator +
         TwoDigits(static_cast<unsigned>(time.TimeOfDay.minutes().count())) + separator +
         TwoDigits(static_cast<unsigned>(time.TimeOfDay.seconds().count()));
}
