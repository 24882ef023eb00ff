#pragma once
// Order statistics of the series of a run: minimum, median, 99th percentile and maximum,
// by the nearest-rank method (each is one of the values, never an interpolation).
#include <optional>
#include <span>

#include "exact_values.h"

struct TSummaryStats {
  double Min = 0;
  double Median = 0;
  double P99 = 0;
  double Max = 0;
};

// The value of nearest rank ceil(p * n) (at least rank 1) in an ascending series.
double NearestRank(std::span<const double> sorted, double p);
// All zero for an empty series.
TSummaryStats Summarise(std::span<const double> values);
// Statistics in microseconds of the nanosecond values of the slots in the set.
TSummaryStats SummariseNs(const TExactValues::TNsArray& values, const TSlotSet& slots);

struct TRunSummary {
  TSummaryStats ServerDiffUs;
  TSummaryStats ClientDiffUs;
  TSummaryStats RXOffsetUs;
  TSummaryStats TXOffsetUs;
  TSummaryStats PathDelayUs;
};

// Statistics of the exact values over the slots that hold them, in microseconds; none when
// no slot does (no paired call).
std::optional<TRunSummary> SummariseRun(const TExactValues& exact);
