// A whole timestamp-test run through the core, as the Go button starts it, against the two
// bench responders; with --interleaved after the ports the test server is asked with
// interleaved pairs, as ntpprobe-cli run --interleaved asks it. Prints the time of the 2499
// calls after the warm-up call in milliseconds; on standard error, their process CPU time.
#include <cstring>

#include "bench_support.h"
#include "recording_sinks.h"
#include "timestamp_run.h"

int main(int argc, char** argv) {
  const bool interleaved = argc == 4 && std::strcmp(argv[3], "--interleaved") == 0;
  const TResponderPorts ports = ResponderPortArguments(interleaved ? 3 : argc, argv);
  TRecordingDiagnostics diagnostics;
  TRecordingVersionLabel refLabel;
  TRecordingVersionLabel testLabel;
  TTimestampTest test(diagnostics, refLabel, testLabel);
  test.SetPorts(ports.Reference, ports.Test);
  if (interleaved) test.SetTestExchange(TExchangeKind::InterleavedPair);

  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::int64_t cpuBegin = 0;
  std::int64_t cpuEnd = 0;
  test.OnProgress = [&](int callsDone) {
    if (callsDone == 1) {
      begin = MonotonicNanoseconds();
      cpuBegin = ReadNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    }
    if (callsDone == SampleCount) {
      end = MonotonicNanoseconds();
      cpuEnd = ReadNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    }
  };
  test.Run("127.0.0.1", "127.0.0.1");
  PrintMilliseconds(end - begin);
  std::fprintf(stderr, "CPU %.3f ms\n", static_cast<double>(cpuEnd - cpuBegin) / 1e6);
  return 0;
}
