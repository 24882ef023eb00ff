#include "summary_stats.h"

#include <algorithm>
#include <cmath>
#include <vector>

double NearestRank(std::span<const double> sorted, double p) {
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

TSummaryStats Summarise(std::span<const double> values) {
  if (values.empty()) return {};
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  return {sorted.front(), NearestRank(sorted, 0.5), NearestRank(sorted, 0.99), sorted.back()};
}

TSummaryStats SummariseNs(const TExactValues::TNsArray& values, const TSlotSet& slots) {
  std::vector<double> micros;
  micros.reserve(SampleCount);
  for (int i = 0; i < SampleCount; ++i) {
    if (slots[i]) micros.push_back(static_cast<double>(values[i]) / 1000.0);
  }
  return Summarise(micros);
}

std::optional<TRunSummary> SummariseRun(const TExactValues& exact) {
  if (exact.StoredSlots() == 0) return std::nullopt;
  const TSlotSet& stored = exact.Stored;
  return TRunSummary{SummariseNs(exact.ServerDiffNs, stored),
                     SummariseNs(exact.ClientDiffNs, stored), SummariseNs(exact.RXOffsetNs, stored),
                     SummariseNs(exact.TXOffsetNs, stored), SummariseNs(exact.PathDelayNs, stored)};
}
