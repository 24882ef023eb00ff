// Baseline of the clock sequence test: the bare clock_gettime(CLOCK_REALTIME) loop, 100,000,002
// readings each compared with the one before. Prints the loop's CPU time in milliseconds.
#include <time.h>

#include <cstdint>
#include <cstdio>

#include "bench_support.h"

namespace {

std::int64_t ReadRealtime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

int main() {
  constexpr std::int32_t loopReadings = 100'000'001;
  const std::int64_t begin = ThreadCpuNanoseconds();
  std::int64_t previous = ReadRealtime();
  std::int32_t backwards = 0;
  for (std::int32_t i = 0; i < loopReadings; ++i) {
    const std::int64_t current = ReadRealtime();
    if (current < previous) ++backwards;
    previous = current;
  }
  const std::int64_t end = ThreadCpuNanoseconds();
  PrintMilliseconds(end - begin);
  if (backwards != 0) std::fprintf(stderr, "clock stepped back %d times\n", backwards);
  return 0;
}
