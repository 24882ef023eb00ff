// A whole timestamp-test run through the core, as the Go button starts it, against the two
// bench responders; with --interleaved the test server is asked with interleaved pairs, as
// ntpprobe-cli run --interleaved asks it. Prints the time of the 2499 calls after the warm-up
// call in milliseconds.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_support.h"
#include "timestamp_run.h"

int main(int argc, char** argv) {
  const bool interleaved = argc == 4 && std::strcmp(argv[3], "--interleaved") == 0;
  if (argc != 3 && !interleaved) {
    std::fprintf(stderr, "usage: %s REFERENCE-PORT TEST-PORT [--interleaved]\n", argv[0]);
    return 2;
  }
  TNullDiagnostics diagnostics;
  TNullVersionLabel refLabel;
  TNullVersionLabel testLabel;
  TTimestampTest test(diagnostics, refLabel, testLabel);
  test.SetPorts(std::atoi(argv[1]), std::atoi(argv[2]));
  if (interleaved) test.SetTestExchange(TExchangeKind::InterleavedPair);

  std::int64_t begin = 0;
  std::int64_t end = 0;
  test.OnProgress = [&](int callsDone) {
    if (callsDone == 1) begin = MonotonicNanoseconds();
    if (callsDone == SampleCount) end = MonotonicNanoseconds();
  };
  test.Run("127.0.0.1", "127.0.0.1");
  PrintMilliseconds(end - begin);
  return 0;
}
