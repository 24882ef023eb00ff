#pragma once
// The four result charts of a run (and the TX error histogram of a run with interleaved
// pairs) drawn into one PNG image, without a display, by the chart renderer module that the
// package ntpprobe installs; without it, or with one of another interface version, no charts,
// and one line that says so.
#include <string>

#include "timestamp_run.h"

inline constexpr const char* ChartsMissingText =
    "--png needs the chart renderer, which the package ntpprobe installs";

// Why --png cannot be drawn (no module, or one that this program cannot use), empty when it
// can. Loads the module, once.
std::string ChartsProblem();
// Refills the charts from the test's sample store and draws them into png; returns why it
// could not, empty on success.
std::string RenderChartsPng(const TTimestampTest& test, std::string& png);
