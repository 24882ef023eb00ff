#pragma once
// What the system's clocks give, free of system headers so that any header may name it: a
// reading of the UTC wall clock, the wall clock's 100-ns units since 1601 (FileTime), and the
// clocks that the command line's clock tests offer. clocks.h and clock_sources.h read them.
#include <cstdint>

// Seconds and nanoseconds since 1970-01-01 00:00 UTC, at the clock's own resolution.
struct TClockReading {
  std::int64_t Seconds;
  std::int32_t Nanoseconds;

  std::int64_t TotalNanoseconds() const { return Seconds * 1'000'000'000 + Nanoseconds; }
};

// 100-ns units between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t FileTimeUnixEpoch = 116'444'736'000'000'000;

// A FileTime reading as nanoseconds since 1970-01-01 00:00 UTC.
constexpr std::int64_t NanosecondsFromFileTime(std::int64_t fileTime) {
  return (fileTime - FileTimeUnixEpoch) * 100;
}

// The clocks of the clock tests: the UTC wall clock, and where the system has them the
// monotonic, boot-time and TAI clocks.
enum class TClockId { Realtime, Monotonic, Boottime, Tai };
