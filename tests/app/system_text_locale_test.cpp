// Locale texts as the window takes them from Qt's locale data, for locales whose formats
// differ in the ways that matter: separators, quoted words in the time format, month
// abbreviations with a full stop or in other scripts.
#include "system_text_locale.h"

#include <gtest/gtest.h>

#include "ntp_timestamps.h"

TEST(SystemTextLocale, LocaleTextsAreRightInEveryLocale) {
  const struct {
    const char* Name;
    const char* March;
    const char* December;
    const char* TimeSeparator;
    const char* DecimalSeparator;
    const char* Stamp;  // 2009-12-14 00:05:37.5 UTC
  } cases[] = {
      {"C", "Mar", "Dec", ":", ".", "2009-Dec-14 00:05:37.500000"},
      {"en_US", "Mar", "Dec", ":", ".", "2009-Dec-14 00:05:37.500000"},
      {"de_DE", "M\u00e4rz", "Dez", ":", ",", "2009-Dez-14 00:05:37,500000"},
      {"fi_FI", "maalisk", "jouluk", ".", ",", "2009-jouluk-14 00.05.37,500000"},
      {"fr_CA", "mars", "d\u00e9c", ":", ",", "2009-d\u00e9c-14 00:05:37,500000"},
      {"ja_JP", "3\u6708", "12\u6708", ":", ".", "2009-12\u6708-14 00:05:37.500000"},
      {"ko_KR", "3\uc6d4", "12\uc6d4", ":", ".", "2009-12\uc6d4-14 00:05:37.500000"},
  };
  const TNTPTimestamp stamp = MakeTimestamp(0xCECFFFD1, 0x80000000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QLocale locale(c.Name);
    // Qt has its own locale data: no system locale needs to be installed.
    ASSERT_EQ(locale.name().left(2), QString(c.Name).left(2));
    const TextLocale text = TextLocaleOf(locale);
    EXPECT_EQ(text.ShortMonthNames[2], c.March);
    EXPECT_EQ(text.ShortMonthNames[11], c.December);
    EXPECT_EQ(text.TimeSeparator, c.TimeSeparator);
    EXPECT_EQ(text.DecimalSeparator, c.DecimalSeparator);
    EXPECT_EQ(NTPTimestampToText(stamp, text), c.Stamp);
    for (const std::string& month : text.ShortMonthNames) EXPECT_NE(month.back(), '.') << month;
  }
}
