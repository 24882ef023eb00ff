#pragma once
// The four result charts of a run (and the TX error histogram of a run with interleaved
// pairs), or a load ramp's chart, drawn into one PNG image, without a display, by the chart
// renderer module that the package ntpprobe installs; without it, or with one of another interface
// version, no charts, and one line that says so.
#include <string>

#include "interleaved_values.h"
#include "load_ramp.h"
#include "run_analysis.h"

inline constexpr const char* ChartsMissingText =
    "--png needs the chart renderer, which the package ntpprobe installs";

// Why --png cannot be drawn (no module, or one that this program cannot use), empty when it
// can. Loads the module, once.
std::string ChartsProblem();
// Fills the charts from a run's analysis (and the TX error chart from its interleaved pairs,
// when it has them) and draws them into png; returns why it could not, empty on success.
std::string RenderChartsPng(const TRunAnalysis& analysis, const TInterleavedValues* pairs,
                            std::string& png);
// Draws a load ramp's chart (with the TX error lines for a ramp with interleaved pairs) into
// png; returns why it could not, empty on success.
std::string RenderLoadPng(const TLoadReport& report, bool interleaved, std::string& png);
