#pragma once
// The clock sequence test: reads the UTC wall clock (100-ns units since 1601) in a tight
// loop and reports the first reading that is earlier than the one before it, or a pass
// after 100,000,001 readings. The clock is a template parameter so that the production
// clock is inlined into the loop: no virtual call and no allocation per reading. The loop
// itself also serves the command line's other clocks and budgets.
#include <cstdint>
#include <string>

#include "text_locale.h"
#include "ui_sinks.h"

inline constexpr std::int32_t ClockSequenceCountLimit = 100'000'000;
// Readings after the start reading: the loop goes on while the count is at most the limit.
inline constexpr std::int32_t ClockSequenceReadings = ClockSequenceCountLimit + 1;

struct TClockLoopResult {
  bool Passed = true;
  std::int32_t Count = 0;     // forward readings: all of them on a pass, those before the step
  std::int64_t Previous = 0;  // the last forward reading (the start reading if none)
  std::int64_t Current = 0;   // on a failure, the reading earlier than Previous
};

// Reads the clock after the start reading until a reading is earlier than the one before it
// or `readings` (at least 1) readings went forward.
template <typename TClock>
TClockLoopResult ClockLoop(TClock& clock, std::int64_t start, std::int32_t readings) {
  std::int32_t count = 0;
  std::int64_t previous = start;
  do {
    const std::int64_t current = clock();
    if (current < previous) return {false, count, previous, current};
    ++count;
    previous = current;
  } while (count < readings);
  return {true, count, previous, previous};
}

// "  start st  yyyy-mm-dd hh:nn:ss" for a reading in 100-ns units since 1601-01-01.
std::string ClockSequenceStartLine(std::int64_t startReading, const TextLocale& locale);
// value / 10^decimals with exactly that many decimals, e.g. (-156250, 4, ".") "-15.6250".
std::string FixedPointText(std::int64_t value, int decimals, const std::string& separator);
// The four failure lines' last one: the step in milliseconds, "    %.4f ms".
std::string ClockSequenceStepLine(std::int64_t step, const TextLocale& locale);
// The four failure lines; the last one is stepLine.
void AppendClockSequenceFailure(IDiagnosticsList& diagnostics, std::int32_t count,
                                const std::string& stepLine);
void AppendClockSequencePass(IDiagnosticsList& diagnostics, std::int32_t count);

// Runs the whole test into the diagnostics list; returns true on a pass.
template <typename TClock>
bool ClockSequenceTest(TClock& clock, IDiagnosticsList& diagnostics, const TextLocale& locale,
                       std::int32_t readings = ClockSequenceReadings) {
  diagnostics.Clear();
  diagnostics.RepaintNow();
  diagnostics.Append("Clock sequence test");

  const std::int64_t start = clock();
  diagnostics.Append(ClockSequenceStartLine(start, locale));

  const TClockLoopResult result = ClockLoop(clock, start, readings);
  if (result.Passed) {
    AppendClockSequencePass(diagnostics, result.Count);
  } else {
    AppendClockSequenceFailure(diagnostics, result.Count,
                               ClockSequenceStepLine(result.Current - result.Previous, locale));
  }
  return result.Passed;
}
