#pragma once
// Small helpers shared by the benchmark programs: stopwatches and sinks for the
// core's screen interfaces that throw everything away.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ui_sinks.h"

inline std::int64_t ReadNanoseconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Wall time, for anything that waits (the exchanges).
inline std::int64_t MonotonicNanoseconds() {
  return ReadNanoseconds(CLOCK_MONOTONIC);
}

// CPU time of the calling thread, for loops that only compute: on a machine shared with
// other work this leaves out the time that the others run.
inline std::int64_t ThreadCpuNanoseconds() {
  return ReadNanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

// Every benchmark program prints its figure as one number of milliseconds.
inline void PrintMilliseconds(std::int64_t nanoseconds) {
  std::printf("%.3f\n", static_cast<double>(nanoseconds) / 1e6);
}

class TNullDiagnostics : public IDiagnosticsList {
 public:
  void Clear() override {}
  void Append(const std::string&) override {}
  void RepaintNow() override {}
};

class TNullVersionLabel : public IVersionLabel {
 public:
  void SetVersion(const std::string&) override {}
  void RepaintNow() override {}
};
