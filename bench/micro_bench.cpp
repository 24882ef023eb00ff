// Micro-benchmarks of the codec and the analysis, to catch regressions.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ntp_definitions.h"
#include "run_analysis.h"

namespace {

// 2009-12-14 00:05:37.5 as a date-time value.
constexpr double SomeDateTime = 40161.0 + (5 * 60 + 37.5) / 86400.0;

void BM_DateTimeToNTP(benchmark::State& state) {
  double dateTime = SomeDateTime;
  TNTPTimestamp stamp;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dateTime);
    DateTimeToNTP(dateTime, stamp);
    benchmark::DoNotOptimize(stamp);
  }
}
BENCHMARK(BM_DateTimeToNTP);

void BM_NTPToDateTime(benchmark::State& state) {
  TNTPTimestamp stamp;
  DateTimeToNTP(SomeDateTime, stamp);
  for (auto _ : state) {
    benchmark::DoNotOptimize(stamp);
    benchmark::DoNotOptimize(NTPToDateTime(stamp));
  }
}
BENCHMARK(BM_NTPToDateTime);

void BM_NTPTimestampToText(benchmark::State& state) {
  TNTPTimestamp stamp;
  DateTimeToNTP(SomeDateTime, stamp);
  const TextLocale locale;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NTPTimestampToText(stamp, locale));
  }
}
BENCHMARK(BM_NTPTimestampToText);

// A store as a loopback run leaves it: client round trips of tens of microseconds, server
// turnarounds of a few, offsets around zero.
struct TSampleStore {
  TSampleArray SendTimes{};
  TSampleArray ReceiveTimes{};
  TSampleArray RefMidTimes{};
  TSampleArray ServerRXTimes{};
  TSampleArray ServerTXTimes{};

  TSampleStore() {
    for (int i = 1; i < SampleCount; ++i) {
      const double send = 3.47e15 + i * 60.0;
      SendTimes[i] = send;
      ReceiveTimes[i] = send + 30.0 + 20.0 * std::sin(i * 0.7);
      RefMidTimes[i] = send + 15.0;
      ServerRXTimes[i] = send + 40.0 + 3.0 * std::cos(i * 1.3);
      ServerTXTimes[i] = ServerRXTimes[i] + 2.0 + std::sin(i * 0.1);
    }
  }
};

void BM_AnalyseSamples(benchmark::State& state) {
  const TSampleStore store;
  const TSampleView view{store.SendTimes, store.ReceiveTimes, store.RefMidTimes,
                         store.ServerRXTimes, store.ServerTXTimes};
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnalyseSamples(view));
  }
}
BENCHMARK(BM_AnalyseSamples);

}  // namespace

BENCHMARK_MAIN();
