#pragma once
// Feeds a run's analysis to the five result series: the log and linear server histograms,
// the log client histogram, and the RX and TX offsets per slot; and the TX error histogram of
// a run with interleaved pairs to its own series.
#include "interleaved_values.h"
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
// Replaces the points of series by the TX error histogram: bin positions in microseconds on
// its scale, counts.
void FillTxErrorSeries(const TInterleavedValues& values, IChartSeries& series);
