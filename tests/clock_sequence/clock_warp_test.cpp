// The cross-CPU warp test over fake clocks that differ per thread, and over the real
// monotonic clock on this machine's CPUs.
#include "clock_warp.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "clock_sources.h"
#include "cpu_affinity.h"

namespace {

void NoPin(int) {}

// One shared time that advances 1 µs with every reading, so that every thread's clock goes
// forward and the readings are globally ordered; one thread's clock runs a second behind
// the others (as an unsynchronised TSC would). That thread reads only after a good thread
// has published a reading (its second loop reading follows the publishing of its first), so
// the warp is there to be found whatever the scheduler does.
class TOneThreadBehind {
 public:
  explicit TOneThreadBehind(std::size_t behindThread) : Behind(behindThread) {}

  std::int64_t operator()(std::size_t thread) {
    if (thread == ClockWarpStartCaller) return Tick();
    if (thread == Behind) {
      while (GoodLoopReadings.load() < 2) std::this_thread::yield();
      return Tick() - 1'000'000'000;
    }
    ++LoopReadings[thread];
    const std::int64_t reading = Tick();
    GoodLoopReadings.store(std::max(GoodLoopReadings.load(), LoopReadings[thread].load()));
    return reading;
  }

 private:
  std::int64_t Tick() { return 1'800'000'000'000'000'000 + 1000 * Time.fetch_add(1); }

  std::size_t Behind;
  std::atomic<std::int64_t> Time{0};
  std::array<std::atomic<std::int64_t>, 8> LoopReadings{};
  std::atomic<std::int64_t> GoodLoopReadings{0};
};

}  // namespace

TEST(ClockWarpTest, OneThreadBehindIsCaughtWithItsCpuAndAGoodOnesReading) {
  const struct {
    std::vector<int> Cpus;
    std::size_t Behind;
  } cases[] = {
      {{5, 9}, 1},
      {{5, 9}, 0},
      {{2, 3, 7}, 2},
      {{2, 3, 7}, 1},
  };
  for (const auto& c : cases) {
    TOneThreadBehind source(c.Behind);
    const TClockWarpResult result = ClockWarpTest(source, c.Cpus, 1'000'000, NoPin);
    const std::string name = "behind CPU " + std::to_string(c.Cpus[c.Behind]);
    ASSERT_TRUE(result.Warp) << name;
    EXPECT_EQ(result.Warp->ReadCpu, c.Cpus[c.Behind]) << name;
    EXPECT_NE(result.Warp->PublishedCpu, c.Cpus[c.Behind]) << name;
    // A second behind, less the microseconds between the two readings.
    EXPECT_LT(result.Warp->Step(), -999'000'000) << name;
    EXPECT_GT(result.Warp->Step(), -1'000'000'000) << name;
    EXPECT_GE(result.Warp->Published, 1'800'000'000'000'000'000) << name;
    ASSERT_EQ(result.Threads.size(), c.Cpus.size()) << name;
    // Caught at its first reading, or at its second when it had seen nothing published
    // before its first.
    EXPECT_LE(result.Threads[c.Behind].Readings, 2) << name;
    for (std::size_t i = 0; i < c.Cpus.size(); ++i) {
      EXPECT_EQ(result.Threads[i].Cpu, c.Cpus[i]) << name;
      EXPECT_LT(result.Threads[i].Readings, 1'000'000) << name;  // all stopped at the warp
    }
  }
}

TEST(ClockWarpTest, MonotonicClockPassesOnThisMachinesCpus) {
  std::vector<int> cpus = UsableCpus();
  ASSERT_FALSE(cpus.empty());
  if (cpus.size() > 4) cpus.resize(4);
  const TClockWarpResult result = VisitClock(TClockId::Monotonic, [&](auto clock) {
    return ClockWarpTest(clock, cpus, 200'000, PinThisThreadToCpu);
  });
  EXPECT_FALSE(result.Warp) << "CPU " << result.Warp->PublishedCpu << " -> CPU "
                            << result.Warp->ReadCpu << ": " << result.Warp->Step() << " ns";
  ASSERT_EQ(result.Threads.size(), cpus.size());
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    EXPECT_EQ(result.Threads[i].Cpu, cpus[i]);
    EXPECT_EQ(result.Threads[i].Readings, 200'000);
    EXPECT_GT(result.Threads[i].ReadingsPerSecond(), 0);
  }
}

TEST(ClockWarpTest, AThreadThatCannotBePinnedEndsTheTestWithTheError) {
  TOneThreadBehind clock(5);  // no thread 5: every thread's clock goes forward
  const auto pin = [](int cpu) {
    if (cpu == 3) throw std::runtime_error("no CPU 3");
  };
  EXPECT_THROW(ClockWarpTest(clock, {1, 3}, 100'000'000, pin), std::runtime_error);
  // The real call refuses a CPU that the process may not use.
  const int notUsable = UsableCpus().back() + 1;
  EXPECT_THROW(ClockWarpTest(clock, {notUsable}, 10, PinThisThreadToCpu), std::system_error);
}

TEST(ClockWarpTest, AThreadThatCannotStartEndsTheTestAfterTheStartedOnesAreJoined) {
  for (const std::size_t failing : {0u, 1u, 2u}) {
    // Starts threads until the one numbered `failing`, which the system refuses.
    std::array<std::atomic<bool>, 3> finished{};
    std::size_t started = 0;
    const TThreadStarter startThread = [&](std::function<void()> body) {
      if (started == failing) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      std::atomic<bool>& done = finished[started++];
      return std::jthread([body = std::move(body), &done] {
        body();
        done = true;
      });
    };
    TOneThreadBehind clock(5);
    try {
      ClockWarpTest(clock, {1, 2, 3}, 100'000'000, NoPin, startThread);
      ADD_FAILURE() << "no error for thread " << failing + 1;
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::errc::resource_unavailable_try_again);
      EXPECT_EQ(std::string(e.what()).rfind(
                    "cannot start thread " + std::to_string(failing + 1) + " of 3: ", 0),
                0u)
          << e.what();
    }
    for (std::size_t i = 0; i < failing; ++i) EXPECT_TRUE(finished[i]) << "thread " << i + 1;
  }
}
