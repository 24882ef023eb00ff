#pragma once
// One probe: a short run of a module against a target, cut at its deadline, and what a scrape
// gets from it (its metrics in both exposition formats, and its log as plain text).
#include <chrono>
#include <string>

#include "exporter_config.h"
#include "probe_request.h"
#include "timestamp_run.h"
#include "udp_client.h"

// What a scrape keeps of its time to make and send its answer, with room for a busy machine.
inline constexpr double AnswerMakingSeconds = 0.15;
// What a probe keeps of its time for the end: the call under way at the deadline (when every
// reply stays away, the waits of an interleaved pair's two requests and the reference's) and
// the answer's making.
inline constexpr double ProbeEndSeconds = 3 * ReplyWaitMs / 1000.0 + AnswerMakingSeconds;

struct TProbeOutcome {
  std::string Module;
  std::string Target;
  bool Success = false;
  double DurationSeconds = 0;
  std::string Text004;      // the answer's body in the text format 0.0.4
  std::string OpenMetrics;  // and in OpenMetrics 1.0.0
  std::string Log;          // what the run said, one line each

  const std::string& Body(TMetricsFormat format) const {
    return format == TMetricsFormat::OpenMetrics100 ? OpenMetrics : Text004;
  }
};

// Never throws for a server's doing or a fault of the run: a probe that could not run answers
// ntpprobe_probe_success 0 and says why in its log. Its time runs from arrival, when the
// scrape came in.
TProbeOutcome RunProbe(const TExporterModule& module, const TProbeRequest& request,
                       double secondsAllowed, std::chrono::steady_clock::time_point arrival,
                       const THostResolver& resolver = SystemResolver());
