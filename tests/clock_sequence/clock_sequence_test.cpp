// The clock sequence test over scripted clocks: verdict lines, counts, steps, locale.
#include "clock_sequence.h"

#include <gtest/gtest.h>

#include <vector>

#include "recording_sinks.h"
#include "scripted_clock.h"

namespace {

// 2009-12-14 00:05:37.5 UTC in 100-ns units since 1601-01-01.
constexpr std::int64_t December2009 = 116'444'736'000'000'000 + 12'607'491'375'000'000;

// Goes forward by one unit every other read: equal pairs, never back.
struct TSlowForwardClock {
  std::int64_t Start;
  std::int64_t Reads = 0;
  std::int64_t operator()() { return Start + Reads++ / 2; }
};

TextLocale German() {
  TextLocale locale;
  locale.TimeSeparator = ".";
  locale.DecimalSeparator = ",";
  return locale;
}

}  // namespace

TEST(ClockSequenceTest, ForwardClockPassesAfter100000001Readings) {
  TSlowForwardClock clock{December2009};
  TRecordingDiagnostics list;
  list.Append("left from an earlier run");
  EXPECT_TRUE(ClockSequenceTest(clock, list, TextLocale{}));
  EXPECT_EQ(list.Lines, (std::vector<std::string>{
                            "Clock sequence test",
                            "  start st  2009-12-14 00:05:37",
                            "Clock sequence test passed",
                            "Clock sequence: 100000001 iterations",
                        }));
  EXPECT_EQ(clock.Reads, 100'000'002);  // the start reading and 100,000,001 in the loop
  EXPECT_EQ(list.Clears, 1);
  EXPECT_EQ(list.Repaints, 1);
}

TEST(ClockSequenceTest, AnotherBudgetPassesAfterThatManyReadings) {
  for (const std::int32_t readings : {1, 2, 1000}) {
    TSlowForwardClock clock{December2009};
    TRecordingDiagnostics list;
    EXPECT_TRUE(ClockSequenceTest(clock, list, TextLocale{}, readings));
    ASSERT_EQ(list.Lines.size(), 4u);
    EXPECT_EQ(list.Lines[3], "Clock sequence: " + std::to_string(readings) + " iterations");
    EXPECT_EQ(clock.Reads, readings + 1);
  }
}

TEST(ClockSequenceTest, ReportsTheFirstStepBackOnly) {
  struct TCase {
    const char* Name;
    std::vector<std::int64_t> Readings;  // after the start reading December2009
    const char* Count;
    const char* Step;
  } cases[] = {
      {"step at the first reading", {December2009 - 1}, "    0 iterations", "    -0.0001 ms"},
      {"equal readings count, then 15.625 ms back",
       {December2009, December2009, December2009 + 5, December2009 + 5 - 156'250},
       "    3 iterations",
       "    -15.6250 ms"},
      // Measured against the previous reading, not the start; later steps go unreported.
      {"second step unreported",
       {December2009 + 100'000'000, December2009 + 70'000'000, December2009},
       "    1 iterations",
       "    -3000.0000 ms"},
  };
  for (const auto& c : cases) {
    TScriptedClock clock{{December2009}};
    clock.Readings.insert(clock.Readings.end(), c.Readings.begin(), c.Readings.end());
    TRecordingDiagnostics list;
    EXPECT_FALSE(ClockSequenceTest(clock, list, TextLocale{})) << c.Name;
    EXPECT_EQ(list.Lines, (std::vector<std::string>{
                              "Clock sequence test", "  start st  2009-12-14 00:05:37",
                              "Clock sequence test failed", "Clock sequence:", c.Count, c.Step}))
        << c.Name;
  }
}

TEST(ClockSequenceTest, UsesTheLocaleSeparators) {
  TScriptedClock clock{{December2009, December2009 - 156'250}};
  TRecordingDiagnostics list;
  ClockSequenceTest(clock, list, German());
  ASSERT_EQ(list.Lines.size(), 6u);
  EXPECT_EQ(list.Lines[1], "  start st  2009-12-14 00.05.37");
  EXPECT_EQ(list.Lines[5], "    -15,6250 ms");
}

TEST(ClockSequenceStartLine, ShowsTheWholeSecondInUtc) {
  struct TCase {
    std::int64_t Reading;
    const char* Line;
  } cases[] = {
      {116'444'736'000'000'000, "  start st  1970-01-01 00:00:00"},
      // 37.9994 s: the fraction is cut off, not rounded into the seconds.
      {December2009 + 4'994'000, "  start st  2009-12-14 00:05:37"},
      // 2000-02-29 23:59:59.4
      {116'444'736'000'000'000 + 9'518'688'000'000'000 - 6'000'000,
       "  start st  2000-02-29 23:59:59"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClockSequenceStartLine(c.Reading, TextLocale{}), c.Line);
  }
}

TEST(FixedPointText, MovesTheDecimalPointOfAnInteger) {
  const struct {
    std::int64_t Value;
    int Decimals;
    const char* Text;
  } cases[] = {
      {0, 9, "0.000000000"},
      {-1, 6, "-0.000001"},
      {1'797'398'916'902'265'838, 9, "1797398916.902265838"},
      {-211, 6, "-0.000211"},
      {-9'223'372'036'854'775'807 - 1, 9, "-9223372036.854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedPointText(c.Value, c.Decimals, "."), c.Text);
  }
}

TEST(ClockSequenceStepLine, IsTheStepIn100NsUnitsWithTheDecimalPointMoved) {
  struct TCase {
    std::int64_t Step;
    const char* Line;
  } cases[] = {
      {-1, "    -0.0001 ms"},
      {-156'250, "    -15.6250 ms"},
      {-10'000, "    -1.0000 ms"},
      {-12'345'678'901, "    -1234567.8901 ms"},
      {-9'223'372'036'854'775'807 - 1, "    -922337203685477.5808 ms"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClockSequenceStepLine(c.Step, TextLocale{}), c.Line);
  }
}
