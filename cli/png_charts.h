#pragma once
// The four result charts of a run (and the TX error histogram of a run with interleaved
// pairs) drawn into one PNG image, without a display, by the chart renderer module that the
// package ntpprobe installs; without it, no charts, and one line that says so.
#include <string>

#include "timestamp_run.h"

inline constexpr const char* ChartsMissingText =
    "--png needs the chart renderer, which the package ntpprobe installs";

// Whether the chart renderer module is there.
bool ChartsAvailable();
// Refills the charts from the test's sample store and saves them; returns an error text,
// empty on success.
std::string WriteChartsPng(const TTimestampTest& test, const std::string& path);
