#pragma once
// The metrics of a load ramp, as `load --metrics` writes them: the ramp's sources and why it
// stopped, and per step (labels step="1", "2", ... and rate_asked, requests a second) the
// requests and their replies by kind and the server's TX - RX, the round trip and the TX
// error, in seconds. All gauges: each describes the one ramp. The families are listed, with
// their meaning, in the man page's METRICS section.
#include <string>

#include "load_ramp.h"
#include "metric_families.h"

// host is the server as given.
TMetricFamilies LoadMetrics(const std::string& host, const TLoadReport& report);

// The stop reason as a label value: last_rate, loss, generator_limit, interrupted,
// socket_error.
const char* LoadStopLabel(TLoadStop stop);
