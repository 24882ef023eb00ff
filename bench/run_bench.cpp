// A whole timestamp-test run through the core, as the Go button starts it, against the two
// bench responders. Prints the time of the 2499 calls after the warm-up call in
// milliseconds.

#include "bench_support.h"
#include "recording_sinks.h"
#include "timestamp_run.h"

int main(int argc, char** argv) {
  const TResponderPorts ports = ResponderPortArguments(argc, argv);
  TRecordingDiagnostics diagnostics;
  TRecordingVersionLabel refLabel;
  TRecordingVersionLabel testLabel;
  TTimestampTest test(diagnostics, refLabel, testLabel);
  test.SetPorts(ports.Reference, ports.Test);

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
