// Date-time values and the calendar fields of UTC times, also before 1970 and across the
// leap-year rules.
#include "date_time.h"

#include <gtest/gtest.h>

TEST(Calendar, SplitsDaysDownwardsAndFollowsTheLeapRules) {
  using namespace std::chrono;
  const struct {
    std::int64_t Milliseconds;  // since 1970-01-01 00:00 UTC
    year_month_day Date;
    std::int64_t MillisecondOfDay;
  } cases[] = {
      {0, 1970y / January / 1, 0},
      {-1, 1969y / December / 31, 86'399'999},
      {-2'208'988'800'000 + 59LL * 86'400'000, 1900y / March / 1, 0},  // 1900 has no 29 Feb
      {951'782'400'000, 2000y / February / 29, 0},                     // 2000 has one
      {2'085'978'496'000, 2036y / February / 7, 23'296'000},           // NTP era 0 ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Milliseconds);
    const TCivilTime civil = CivilTimeOf(TUtcMilliseconds{milliseconds{c.Milliseconds}});
    EXPECT_EQ(civil.Date, c.Date);
    EXPECT_EQ(civil.TimeOfDay.to_duration().count(), c.MillisecondOfDay);
  }
}

TEST(DateTime, WholeMillisecondsAndDateTimeValuesConvertBothWays) {
  const struct {
    std::int64_t Milliseconds;  // since 1970-01-01 00:00 UTC
    double DateTime;            // days since 1899-12-30 00:00 UTC
  } cases[] = {
      {0, 25'569.0},
      {-86'400'000, 25'568.0},
      {-1, 25'568.0 + 86'399'999.0 / 86'400'000.0},  // the day is split off downwards
      {-2'209'161'600'000, 0.0},
      {1'260'749'137'500, 40'161.0 + 337'500.0 / 86'400'000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Milliseconds);
    const TUtcMilliseconds time{std::chrono::milliseconds{c.Milliseconds}};
    EXPECT_EQ(DateTimeFromMilliseconds(time), c.DateTime);
    EXPECT_EQ(MillisecondsFromDateTime(c.DateTime), time);
  }
}

TEST(DateTime, TimeOfDayTextHasTwoDigitFieldsAndTheGivenSeparator) {
  using namespace std::chrono;
  const TCivilTime time = CivilTimeOf(sys_days{2009y / December / 14} + 5min + 7s + 500ms);
  EXPECT_EQ(TimeOfDayText(time, ":"), "00:05:07");
  EXPECT_EQ(TimeOfDayText(time, "."), "00.05.07");
  EXPECT_EQ(TwoDigits(9), "09");
  EXPECT_EQ(TwoDigits(2009), "09");
}
