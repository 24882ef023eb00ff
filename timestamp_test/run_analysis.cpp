#include "run_analysis.h"

#include <cmath>

TRunAnalysis AnalyseSamples(const TSampleView& samples) {
  TRunAnalysis result{};
  result.ServerMax = -1e30;
  result.ClientMax = -1e30;
  for (int i = 0; i < SampleCount; ++i) {
    result.ServerDiffs[i] = samples.ServerTXTimes[i] - samples.ServerRXTimes[i];
    result.ClientDiffs[i] = samples.ReceiveTimes[i] - samples.SendTimes[i];
    if (result.ServerDiffs[i] > result.ServerMax) result.ServerMax = result.ServerDiffs[i];
    if (result.ClientDiffs[i] > result.ClientMax) result.ClientMax = result.ClientDiffs[i];
  }
  result.ServerScale = ChooseScale(result.ServerMax, ServerScales);
  result.ClientScale = ChooseScale(result.ClientMax, ClientScales);

  for (int i = 0; i < SampleCount; ++i) {
    ++result.ClientCounts[BinIndex(result.ClientDiffs[i], result.ClientScale)];
    ++result.ServerCounts[BinIndex(result.ServerDiffs[i], result.ServerScale)];
  }
  for (int k = 0; k < SampleCount; ++k) {
    result.RXOffsets[k] = samples.ServerRXTimes[k] - samples.RefMidTimes[k];
    result.TXOffsets[k] = samples.ServerTXTimes[k] - samples.RefMidTimes[k];
  }
  return result;
}

double BinPosition(int j, double scale) {
  return static_cast<double>(j - ZeroBinIndex) * scale / BinsPerScale;
}

double ChooseScale(double maximum, std::span<const double> scales) {
  for (std::size_t row = 0; row + 1 < scales.size(); ++row) {
    if (maximum < scales[row]) return scales[row];
  }
  return scales.back();
}

int BinIndex(double difference, double scale) {
  // Round half to even (the default rounding mode), then clamp the whole rounded value.
  const double rounded = std::nearbyint(difference * BinsPerScale / scale);
  if (!(rounded >= LowestBinNumber)) return 0;  // also takes NaN, which no clock reading gives
  if (rounded > HighestBinNumber) return BinCount - 1;
  return static_cast<int>(rounded) + ZeroBinIndex;
}
