#pragma once
// The clock sequence test: reads the UTC wall clock (100-ns units since 1601) in a tight
// loop and reports the first reading that is earlier than the one before it, or a pass
// after 100,000,001 readings. The clock is a template parameter so that the production
// clock is inlined into the loop: no virtual call and no allocation per reading.
#include <cstdint>
#include <string>

#include "text_locale.h"
#include "ui_sinks.h"

inline constexpr std::int32_t ClockSequenceCountLimit = 100'000'000;

// "  start st  yyyy-mm-dd hh:nn:ss" for a reading in 100-ns units since 1601-01-01.
std::string ClockSequenceStartLine(std::int64_t startReading, const TextLocale& locale);
// The four failure lines' last one: the step in milliseconds, "    %.4f ms".
std::string ClockSequenceStepLine(std::int64_t step, const TextLocale& locale);
void AppendClockSequenceFailure(IDiagnosticsList& diagnostics, std::int32_t count,
                                std::int64_t step, const TextLocale& locale);
void AppendClockSequencePass(IDiagnosticsList& diagnostics, std::int32_t count);

// Runs the whole test into the diagnostics list; returns true on a pass.
template <typename TClock>
bool ClockSequenceTest(TClock& clock, IDiagnosticsList& diagnostics, const TextLocale& locale) {
  diagnostics.Clear();
  diagnostics.RepaintNow();
  diagnostics.Append("Clock sequence test");

  std::int32_t count = 0;
  const std::int64_t start = clock();
  std::int64_t previous = start;
  diagnostics.Append(ClockSequenceStartLine(start, locale));

  do {
    const std::int64_t current = clock();
    if (current < previous) {
      AppendClockSequenceFailure(diagnostics, count, current - previous, locale);
      return false;
    }
    ++count;
    previous = current;
  } while (count <= ClockSequenceCountLimit);

  AppendClockSequencePass(diagnostics, count);
  return true;
}
