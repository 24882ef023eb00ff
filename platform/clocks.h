#pragma once
// The system's UTC wall clock, read two ways: as a full-resolution reading for the
// timestamp test, and as 100-ns units since 1601-01-01 for the clock sequence test.
// Both are inline so that tight loops pay for nothing but the clock itself. On Windows both
// are GetSystemTimeAsFileTime; elsewhere clock_gettime(CLOCK_REALTIME). UTCNow reads
// ReadSystemTime: on Windows GetSystemTime, elsewhere the same clock_gettime. This header
// brings in the system's headers: files that only name a reading include clock_reading.h.
#ifdef _WIN32
#include "windows_api.h"
#else
#include <ctime>
#endif

#include "clock_reading.h"

#ifdef _WIN32

inline std::int64_t FileTimeValue(const FILETIME& fileTime) noexcept {
  return static_cast<std::int64_t>((std::uint64_t{fileTime.dwHighDateTime} << 32) |
                                   fileTime.dwLowDateTime);
}

inline TClockReading ReadingFromFileTime(std::int64_t fileTime) noexcept {
  const std::int64_t sinceUnixEpoch = fileTime - FileTimeUnixEpoch;  // the clock is after 1970
  return {sinceUnixEpoch / 10'000'000,
          static_cast<std::int32_t>(sinceUnixEpoch % 10'000'000) * 100};
}

// GetSystemTimeAsFileTime: the system time at its full 100-ns resolution. (UTCNow reads the
// same time with GetSystemTime, cut to whole milliseconds.)
inline TClockReading ReadUtcClock() noexcept {
  FILETIME fileTime;
  GetSystemTimeAsFileTime(&fileTime);
  return ReadingFromFileTime(FileTimeValue(fileTime));
}

// The wall clock as 100-ns units since 1601-01-01 00:00 UTC.
inline std::int64_t FileTimeNow() noexcept {
  FILETIME fileTime;
  GetSystemTimeAsFileTime(&fileTime);
  return FileTimeValue(fileTime);
}

// GetSystemTime: the calendar time with whole milliseconds, the clock of UTCNow.
inline TClockReading ReadSystemTime() noexcept {
  SYSTEMTIME systemTime;
  GetSystemTime(&systemTime);
  FILETIME fileTime;
  SystemTimeToFileTime(&systemTime, &fileTime);
  return ReadingFromFileTime(FileTimeValue(fileTime));
}

#else

inline TClockReading ReadUtcClock() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int32_t>(ts.tv_nsec)};
}

// The wall clock as 100-ns units since 1601-01-01 00:00 UTC.
inline std::int64_t FileTimeNow() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // tv_nsec lies in 0..999,999,999: an unsigned 32-bit division by 100 is a short multiply
  // and shift, cheaper in the clock sequence loop than the signed 64-bit one.
  const std::uint32_t units = static_cast<std::uint32_t>(ts.tv_nsec) / 100;
  return FileTimeUnixEpoch + static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + units;
}

// The clock of UTCNow, which cuts it to whole milliseconds.
inline TClockReading ReadSystemTime() noexcept {
  return ReadUtcClock();
}

#endif

// The production clock of the clock sequence test.
struct TSystemFileTimeClock {
  std::int64_t operator()() const noexcept { return FileTimeNow(); }
};
