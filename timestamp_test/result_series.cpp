#include "result_series.h"

#include <vector>

void FillResultSeries(const TRunAnalysis& r, const TResultSeries& series) {
  std::vector<TChartPoint> serverPoints(BinCount);
  std::vector<TChartPoint> clientPoints(BinCount);
  for (int j = 0; j < BinCount; ++j) {
    serverPoints[j] = {BinPosition(j, r.ServerScale), static_cast<double>(r.ServerCounts[j])};
    clientPoints[j] = {BinPosition(j, r.ClientScale), static_cast<double>(r.ClientCounts[j])};
  }
  series.Series1.Replace(serverPoints);
  series.FastLineSeries2.Replace(serverPoints);
  series.FastLineSeries1.Replace(clientPoints);

  std::vector<TChartPoint> rxPoints(SampleCount);
  std::vector<TChartPoint> txPoints(SampleCount);
  for (int k = 0; k < SampleCount; ++k) {
    rxPoints[k] = {static_cast<double>(k), r.RXOffsets[k]};
    txPoints[k] = {static_cast<double>(k), r.TXOffsets[k]};
  }
  series.FastLineSeries3.Replace(rxPoints);
  series.Series2.Replace(txPoints);
}

void FillTxErrorSeries(const TInterleavedValues& values, IChartSeries& series) {
  const TTxErrorHistogram histogram = TxErrorHistogram(values);
  std::vector<TChartPoint> points(BinCount);
  for (int j = 0; j < BinCount; ++j) {
    points[j] = {BinPosition(j, histogram.Scale), static_cast<double>(histogram.Counts[j])};
  }
  series.Replace(points);
}
