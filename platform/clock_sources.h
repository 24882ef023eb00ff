#pragma once
// The clocks the command line's clock tests can read, each as a reading in nanoseconds, and
// a visitor that hands the chosen one to a template as its own type, so that a test loop
// inlines it. Linux offers all four; Windows the wall clock (GetSystemTimeAsFileTime) and a
// monotonic one (QueryPerformanceCounter).
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "clocks.h"

#ifdef _WIN32

inline constexpr TClockId AvailableClockIds[] = {TClockId::Realtime, TClockId::Monotonic};

// Nanoseconds since 1970-01-01 00:00 UTC, in steps of 100 ns.
struct TRealtimeClockNs {
  std::int64_t operator()(std::size_t = 0) const noexcept {
    return NanosecondsFromFileTime(FileTimeNow());
  }
};

// The performance counter in nanoseconds since an arbitrary start.
struct TMonotonicClockNs {
  std::int64_t Frequency;  // counts per second

  TMonotonicClockNs() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    Frequency = frequency.QuadPart;
  }
  std::int64_t operator()(std::size_t = 0) const noexcept {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const std::int64_t seconds = counter.QuadPart / Frequency;
    const std::int64_t rest = counter.QuadPart % Frequency;
    return seconds * 1'000'000'000 + rest * 1'000'000'000 / Frequency;
  }
};

template <typename TVisitor>
auto VisitClock(TClockId id, TVisitor&& visitor) {
  switch (id) {
    case TClockId::Realtime:
      return visitor(TRealtimeClockNs{});
    case TClockId::Monotonic:
      return visitor(TMonotonicClockNs{});
    default:
      throw std::invalid_argument("this clock is not available on Windows");
  }
}

#else

inline constexpr TClockId AvailableClockIds[] = {TClockId::Realtime, TClockId::Monotonic,
                                                 TClockId::Boottime, TClockId::Tai};

// clock_gettime of one clock id in nanoseconds. The argument (the reading thread) is for
// test clocks that differ per thread; the real clocks ignore it.
template <clockid_t Id>
struct TPosixClockNs {
  std::int64_t operator()(std::size_t = 0) const noexcept {
    timespec ts{};
    clock_gettime(Id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  }
};

template <typename TVisitor>
auto VisitClock(TClockId id, TVisitor&& visitor) {
  switch (id) {
    case TClockId::Realtime:
      return visitor(TPosixClockNs<CLOCK_REALTIME>{});
    case TClockId::Monotonic:
      return visitor(TPosixClockNs<CLOCK_MONOTONIC>{});
    case TClockId::Boottime:
      return visitor(TPosixClockNs<CLOCK_BOOTTIME>{});
    case TClockId::Tai:
      return visitor(TPosixClockNs<CLOCK_TAI>{});
  }
  throw std::invalid_argument("unknown clock");
}

#endif
