#pragma once
// One run of the timestamp test for a server pair, as the command line (run, check) and the
// exporter make it: the test set up from the options, the sinks that keep its diagnostics lines
// and version texts, the run itself (cut short at a deadline when one is given), and what it
// yielded for the reports and the metrics (run_result.h).
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "pair_run_options.h"
#include "recording_sinks.h"
#include "run_result.h"
#include "timestamp_run.h"

struct TServerPairRun {
  using TDeadline = std::chrono::steady_clock::time_point;

  explicit TServerPairRun(const TServerPairOptions& options,
                          const THostResolver& resolver = SystemResolver());
  // The run the options ask for. A socket error or a failed NTS key exchange ends it, keeping
  // what was done, and so does the deadline, which is looked at between calls (a call or a key
  // exchange under way finishes first); Error then says why in one line of plain text. Any
  // other exception (a fault, not a server's doing) passes through.
  void Run(std::optional<TDeadline> deadline = std::nullopt);
  // What the last run yielded, errors included; it refers to this object, which must outlive
  // it. Large: kept off the stack.
  std::unique_ptr<TRunResult> Result() const;

  const TServerPairOptions Options;
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefVersion;
  TRecordingVersionLabel TestVersion;
  std::unique_ptr<TTimestampTest> Test;  // its sample store is large: kept off the stack
  std::string Error;                     // why the last run ended early; empty when it did not
  double DurationSeconds = 0;            // the last run's, key exchanges included
};
