#include "calendar.h"

TCivilTime CivilTimeOf(TUtcMilliseconds time) {
  const auto day = std::chrono::floor<std::chrono::days>(time);
  return {std::chrono::year_month_day{day}, std::chrono::hh_mm_ss{time - day}};
}
