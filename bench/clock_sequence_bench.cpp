// The clock sequence test as the window runs it (production clock, no window). Prints the
// whole test's CPU time in milliseconds.
#include <cstdio>

#include "bench_support.h"
#include "clock_sequence.h"
#include "clocks.h"
#include "recording_sinks.h"

int main() {
  TRecordingDiagnostics diagnostics;
  TSystemFileTimeClock clock;
  const std::int64_t begin = ThreadCpuNanoseconds();
  const bool passed = ClockSequenceTest(clock, diagnostics, TextLocale{});
  const std::int64_t end = ThreadCpuNanoseconds();
  PrintMilliseconds(end - begin);
  if (!passed) std::fprintf(stderr, "clock stepped back\n");
  return 0;
}
