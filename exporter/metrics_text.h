#pragma once
// The two exposition formats that Prometheus reads, written by one writer: the text format
// 0.0.4 (node_exporter's textfile collector, and scrapes that do not ask for OpenMetrics) and
// OpenMetrics 1.0.0 (scrapes whose Accept header asks for application/openmetrics-text).
//
// Every family gets its HELP and TYPE lines; a family without samples is left out. Counters
// are written as NAME_total, info metrics as NAME_info with the value 1 (type "info" in
// OpenMetrics, "gauge" in 0.0.4). Label values are made safe for both formats: '\', '"' and a
// line break are escaped (\\, \", \n), and other control characters and bytes that are not
// UTF-8 become U+FFFD, so that a server's text can neither break the file nor drive a
// terminal that shows it. Values: shortest round-trip decimals, NaN, +Inf, -Inf.
// OpenMetrics answers end with "# EOF".
#include <string>

#include "metric_families.h"

enum class TMetricsFormat { Text004, OpenMetrics100 };

// The body of an answer or a metrics file.
std::string MetricsText(const TMetricFamilies& families, TMetricsFormat format);

// The Content-Type header of an answer in the format:
// "text/plain; version=0.0.4; charset=utf-8",
// "application/openmetrics-text; version=1.0.0; charset=utf-8".
const char* MetricsContentType(TMetricsFormat format);

// A label value as it goes between the quotes (see above); the same in both formats.
std::string EscapedLabelValue(const std::string& value);
