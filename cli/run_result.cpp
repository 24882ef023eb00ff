#include "run_result.h"

namespace {

TSummaryStats SummariseNs(const TExactValues& exact, const TExactValues::TNsArray& values) {
  std::vector<double> micros;
  micros.reserve(SampleCount);
  for (int i = 0; i < SampleCount; ++i) {
    if (exact.Stored[i]) micros.push_back(static_cast<double>(values[i]) / 1000.0);
  }
  return Summarise(micros);
}

}  // namespace

TRunSummary SummariseRun(const TExactValues& exact) {
  return {SummariseNs(exact, exact.ServerDiffNs), SummariseNs(exact, exact.ClientDiffNs),
          SummariseNs(exact, exact.RXOffsetNs), SummariseNs(exact, exact.TXOffsetNs)};
}
