#pragma once
// Feeds a run's analysis to the five result series: the log and linear server histograms,
// the log client histogram, and the RX and TX offsets per slot.
#include "run_analysis.h"
#include "ui_sinks.h"

// The five series under the names that the window's charts give them.
struct TResultSeries {
  IChartSeries& Series1;          // log server histogram
  IChartSeries& FastLineSeries1;  // log client histogram
  IChartSeries& FastLineSeries2;  // linear server histogram
  IChartSeries& FastLineSeries3;  // RX offsets
  IChartSeries& Series2;          // TX offsets
};

// Replaces the points of every series by those of the analysis.
void FillResultSeries(const TRunAnalysis& analysis, const TResultSeries& series);
