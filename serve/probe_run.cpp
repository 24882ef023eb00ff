#include "probe_run.h"

#include <chrono>

#include "printable_text.h"
#include "run_metrics.h"
#include "server_pair_run.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
  return std::chrono::duration<double>(TClock::now() - start).count();
}

void SetBodies(TProbeOutcome& outcome, const TMetricFamilies& families) {
  outcome.Text004 = MetricsText(families, TMetricsFormat::Text004);
  outcome.OpenMetrics = MetricsText(families, TMetricsFormat::OpenMetrics100);
}

}  // namespace

TProbeOutcome RunProbe(const TExporterModule& module, const TProbeRequest& request,
                       double secondsAllowed, TClock::time_point start,
                       const THostResolver& resolver) {
  TProbeOutcome outcome;
  outcome.Module = request.Module;
  outcome.Target = request.Target;
  outcome.Log = "module=" + request.Module + " target=" + PrintableText(request.Target) +
                " seconds_allowed=" + std::to_string(secondsAllowed) + "\n";
  TServerPairOptions options = module.Pair;
  options.Server = request.Host;
  options.ServerPort = request.Port;
  // Too short a scrape timeout, or the time went waiting for another module's probe of the
  // same target: nothing is sent.
  if (secondsAllowed - SecondsSince(start) <= ProbeEndSeconds) {
    outcome.Log +=
        "no time left for the probe: the scrape's timeout is too short, or the time "
        "went waiting for another probe of this target\n";
    outcome.DurationSeconds = SecondsSince(start);
    SetBodies(outcome, FailedProbeMetrics(outcome.DurationSeconds));
    return outcome;
  }
  try {
    TServerPairRun run(options, resolver);
    // The deadline is looked at before each call, and a call under way finishes: the end's
    // time comes off, so that the answer is there within the time allowed.
    const auto deadline =
        start + std::chrono::duration_cast<TClock::duration>(
                    std::chrono::duration<double>(secondsAllowed - ProbeEndSeconds));
    run.Run(deadline);
    const std::unique_ptr<TRunResult> result = run.Result();
    outcome.Success = ProbeSucceeded(*result);
    outcome.DurationSeconds = run.DurationSeconds;
    for (const std::string& line : run.Diagnostics.Lines) outcome.Log += PrintableText(line) + "\n";
    if (!run.Error.empty()) outcome.Log += "ended early: " + PrintableText(run.Error) + "\n";
    SetBodies(outcome, RunMetrics(*result));
  } catch (const std::exception& e) {
    outcome.Success = false;
    outcome.DurationSeconds = SecondsSince(start);
    outcome.Log += "the probe failed: " + PrintableText(e.what()) + "\n";
    SetBodies(outcome, FailedProbeMetrics(outcome.DurationSeconds));
  }
  outcome.Log += std::string("success=") + (outcome.Success ? "1" : "0") +
                 " duration=" + std::to_string(outcome.DurationSeconds) + "s\n";
  return outcome;
}
