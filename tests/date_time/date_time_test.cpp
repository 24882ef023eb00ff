// Calendar fields of UTC times, also before 1970 and across the leap-year rules.
#include "calendar.h"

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
  EXPECT_EQ(NTPEraStart, sys_days{1900y / January / 1});
  EXPECT_EQ(NTPEraStart.time_since_epoch().count(), -25'567);
}
