#pragma once
// The metrics of one run of the timestamp test (a probe), as the exporter answers /probe and
// as `run --metrics` and `check --metrics` write them. Every figure is the core's own
// (check_values.h, reply_quality.h, nts_link.h), in base units (seconds); the families and
// their labels are listed, with their meaning, in the man page's METRICS section.
//
//   TServerPairRun run(options, resolver);
//   run.Run(deadline);                               // never throws for a server's doing
//   std::string body = MetricsText(RunMetrics(*run.Result()), TMetricsFormat::Text004);
//
// A run that ended early (run.Error: a socket error, a failed key exchange, the deadline) gives
// ntpprobe_probe_success 0 with the figures of what it got; so does a run without a paired
// call. A probe that could not even start (its options refused, its deadline gone before it
// began) answers FailedProbeMetrics.
#include "metric_families.h"
#include "run_result.h"

// The run's metrics. Per-server families carry server="test" or server="reference".
TMetricFamilies RunMetrics(const TRunResult& result);

// ntpprobe_probe_success 0 and ntpprobe_probe_duration_seconds, nothing else.
TMetricFamilies FailedProbeMetrics(double durationSeconds);

// Whether the run counts as a successful probe: it ran through and at least one call had valid
// replies from both servers (so that its figures exist).
bool ProbeSucceeded(const TRunResult& result);
