#pragma once
// The cross-CPU clock warp test: one thread per CPU, each pinned to its CPU, reads a clock in
// a tight loop and publishes its reading in one shared atomic. Each reading is compared with
// the latest reading published before it was taken (an acquire load before the read, release
// stores after it, so the order is real): a reading earlier than that one is a warp. This is
// what catches CPUs whose clocks are not in step (unsynchronised TSCs, virtual machines).
// The clock source is a template parameter called with the thread's index, so that a test
// can give one thread a clock of its own; the pinning and the start of a thread are
// parameters for the same reason.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <latch>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

inline constexpr std::size_t ClockWarpMaxThreads = 1024;
// The thread index with which the source is asked for the start reading, on the calling
// thread before the test's threads start.
inline constexpr std::size_t ClockWarpStartCaller = static_cast<std::size_t>(-1);

struct TClockWarp {
  int PublishedCpu = 0;        // the CPU whose reading was published first
  int ReadCpu = 0;             // the CPU that then read an earlier time
  std::int64_t Published = 0;  // ns, the earlier published reading
  std::int64_t Read = 0;       // ns, the later, smaller reading
  std::int64_t Step() const { return Read - Published; }
};

struct TCpuReadings {
  int Cpu = 0;
  std::int64_t Readings = 0;
  double Seconds = 0;  // the thread's time in its loop
  double ReadingsPerSecond() const { return Seconds > 0 ? Readings / Seconds : 0; }
};

struct TClockWarpResult {
  std::optional<TClockWarp> Warp;  // the first warp found; none on a pass
  std::vector<TCpuReadings> Threads;
};

// A published reading packs the reading's distance from a start reading (ns) with the index
// of the thread that took it: (distance << 10) | index, so that one 64-bit atomic holds both.
// Distances saturate at about +-52 days; order within that range is exact.
namespace clock_warp_detail {
inline constexpr int IndexBits = 10;
inline constexpr std::int64_t DistanceLimit = std::int64_t{1} << 52;
inline constexpr std::int64_t NothingPublished = std::numeric_limits<std::int64_t>::min();

inline std::int64_t Pack(std::int64_t reading, std::int64_t start, std::size_t index) {
  const std::int64_t distance = std::clamp(reading - start, -DistanceLimit, DistanceLimit);
  return distance * (std::int64_t{1} << IndexBits) + static_cast<std::int64_t>(index);
}
inline std::int64_t Distance(std::int64_t packed) {
  return packed >> IndexBits;
}
inline std::size_t Index(std::int64_t packed) {
  return static_cast<std::size_t>(packed & ((std::int64_t{1} << IndexBits) - 1));
}
}  // namespace clock_warp_detail

// Starts one of the test's threads.
using TThreadStarter = std::function<std::jthread(std::function<void()>)>;
inline std::jthread StartThread(std::function<void()> body) {
  return std::jthread(std::move(body));
}

// Runs one thread per entry of cpus (at most ClockWarpMaxThreads), each making up to
// `readings` readings; all stop at the first warp. pin(cpu) is called on each thread before
// it starts; an exception from it ends the test and is thrown again here. A thread that
// cannot be started (startThread throws) ends the test too: the threads already started are
// released and joined, and a std::system_error "cannot start thread N of M" is thrown.
template <typename TSource>
TClockWarpResult ClockWarpTest(TSource& source, const std::vector<int>& cpus, std::int64_t readings,
                               const std::function<void(int)>& pin,
                               const TThreadStarter& startThread = StartThread) {
  namespace d = clock_warp_detail;
  const std::size_t threadCount = std::min(cpus.size(), ClockWarpMaxThreads);
  const std::int64_t start = source(ClockWarpStartCaller);

  alignas(64) std::atomic<std::int64_t> last{d::NothingPublished};
  alignas(64) std::atomic<bool> stop{false};
  std::mutex reportMutex;
  TClockWarpResult result;
  result.Threads.resize(threadCount);
  std::exception_ptr failure;
  std::latch ready(static_cast<std::ptrdiff_t>(threadCount));

  const auto stopWith = [&](auto&& report) {
    const std::lock_guard lock(reportMutex);
    report();
    stop.store(true, std::memory_order_relaxed);
  };

  const auto body = [&](std::size_t index) {
    TCpuReadings& mine = result.Threads[index];
    mine.Cpu = cpus[index];
    try {
      pin(mine.Cpu);
    } catch (...) {
      stopWith([&] {
        if (!failure) failure = std::current_exception();
      });
    }
    ready.arrive_and_wait();
    const auto begin = std::chrono::steady_clock::now();
    std::int64_t count = 0;
    while (count < readings && !stop.load(std::memory_order_relaxed)) {
      const std::int64_t seen = last.load(std::memory_order_acquire);
      const std::int64_t reading = source(index);
      ++count;
      const std::int64_t packed = d::Pack(reading, start, index);
      if (seen != d::NothingPublished && d::Distance(packed) < d::Distance(seen)) {
        stopWith([&] {
          if (result.Warp || failure) return;
          const int publishedCpu = cpus[d::Index(seen)];
          result.Warp = TClockWarp{publishedCpu, mine.Cpu, start + d::Distance(seen), reading};
        });
        break;
      }
      // Keep the latest reading: a slower thread must not replace a later one.
      std::int64_t current = seen;
      while (d::Distance(current) < d::Distance(packed) &&
             !last.compare_exchange_weak(current, packed, std::memory_order_release,
                                         std::memory_order_acquire)) {
      }
    }
    mine.Readings = count;
    mine.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };

  std::vector<std::jthread> threads;
  threads.reserve(threadCount);
  std::exception_ptr startFailure;
  for (std::size_t i = 0; i < threadCount && !startFailure; ++i) {
    try {
      threads.push_back(startThread([&body, i] { body(i); }));
    } catch (const std::system_error& e) {
      startFailure = std::make_exception_ptr(std::system_error(
          e.code(),
          "cannot start thread " + std::to_string(i + 1) + " of " + std::to_string(threadCount)));
    } catch (...) {
      startFailure = std::current_exception();
    }
    if (startFailure) {
      // The threads that did start wait at the latch for the others: release them into
      // loops that end at once.
      stop.store(true, std::memory_order_relaxed);
      ready.count_down(static_cast<std::ptrdiff_t>(threadCount - i));
    }
  }
  threads.clear();  // joins
  if (startFailure) std::rethrow_exception(startFailure);
  if (failure) std::rethrow_exception(failure);
  return result;
}
