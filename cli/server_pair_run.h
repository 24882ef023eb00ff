#pragma once
// The timestamp test as the command line sets it up for a server pair: the test with its
// ports, and the sinks that keep its diagnostics lines and version texts.
#include <memory>
#include <optional>
#include <string>

#include "recording_sinks.h"
#include "server_pair_options.h"
#include "timestamp_run.h"

struct TServerPairRun {
  TServerPairRun(const TServerPairOptions& options, const THostResolver& resolver);
  // The run the options ask for. Nothing when it went to its end, else the one line that says
  // why it stopped: a socket error, or a failed NTS key exchange.
  std::optional<std::string> Run();
  // Whether the run asked the test server with interleaved pairs.
  bool AskedWithPairs() const;

  const TServerPairOptions& Options;
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefVersion;
  TRecordingVersionLabel TestVersion;
  std::unique_ptr<TTimestampTest> Test;  // its sample store is large: kept off the stack
};
