#pragma once
// The timestamp test as the command line sets it up for a server pair: the test with its
// ports, and the sinks that keep its diagnostics lines and version texts.
#include <memory>

#include "recording_sinks.h"
#include "server_pair_options.h"
#include "timestamp_run.h"

struct TServerPairRun {
  TServerPairRun(const TServerPairOptions& options, const THostResolver& resolver);
  // The run the options ask for; socket errors end it, as the test throws them.
  void Run();

  const TServerPairOptions& Options;
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefVersion;
  TRecordingVersionLabel TestVersion;
  std::unique_ptr<TTimestampTest> Test;  // its sample store is large: kept off the stack
};
