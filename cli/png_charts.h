#pragma once
// The four result charts of a run drawn into one PNG image, without a display, by the chart
// renderer module that the package ntpprobe installs; without it, no charts, and one line
// that says so.
#include <string>

#include "run_analysis.h"

inline constexpr const char* ChartsMissingText =
    "--png needs the chart renderer, which the package ntpprobe installs";

// Whether the chart renderer module is there.
bool ChartsAvailable();
// Fills the charts from a run's analysis and saves them; returns an error text, empty on
// success.
std::string WriteChartsPng(const TRunAnalysis& analysis, const std::string& path);
