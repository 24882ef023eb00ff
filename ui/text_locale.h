#pragma once
// The locale-dependent pieces of the texts we show: month abbreviations, time and
// decimal separators. Front ends fill it (the window from the system locale); the
// core never reads global locale state. Defaults are the English "C" texts.
#include <array>
#include <string>

struct TextLocale {
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string TimeSeparator = ":";
  std::string DecimalSeparator = ".";
};
