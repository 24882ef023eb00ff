#pragma once
// Small helpers shared by the benchmark programs: a monotonic stopwatch and sinks for the
// core's screen interfaces that throw everything away.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ui_sinks.h"

inline std::int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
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
