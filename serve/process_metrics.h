#pragma once
// The standard process metrics that every Prometheus exporter answers (process_cpu_seconds_total,
// process_resident_memory_bytes, ...), read from /proc/self as the Go and Python clients do.
#include "metric_families.h"

// Appends the process_* families; a figure that cannot be read is left out.
void AddProcessMetrics(TMetricFamilies& families);
