#include "interleaved_values.h"

#include <algorithm>

void TInterleavedValues::Add(const TCallRecord& call) {
  if (!call.Pair) return;
  ++Pairs;
  const int i = call.Slot;
  Answered[i] = call.Pair->Answer == TPairAnswer::Interleaved;
  if (!Answered[i]) return;
  const TPairTimes times = PairTimes(call.TestReply, call.Pair->SecondReply);
  TxErrorNs[i] = times.TxErrorNs;
  TrueTxRxNs[i] = times.TrueTxRxNs;
}

int TInterleavedValues::AnsweredCount() const {
  return static_cast<int>(std::count(Answered.begin(), Answered.end(), true));
}

TInterleavedSummary SummariseInterleaved(const TInterleavedValues& values) {
  return {values.Pairs, values.AnsweredCount(), SummariseNs(values.TxErrorNs, values.Answered),
          SummariseNs(values.TrueTxRxNs, values.Answered)};
}

TTxErrorHistogram TxErrorHistogram(const TInterleavedValues& values) {
  TTxErrorHistogram histogram;
  double largest = -1e30;
  for (int i = 0; i < SampleCount; ++i) {
    if (values.Answered[i]) largest = std::max(largest, values.TxErrorNs[i] / 1000.0);
  }
  histogram.Scale = ChooseScale(largest, ServerScales);
  for (int i = 0; i < SampleCount; ++i) {
    if (values.Answered[i]) {
      ++histogram.Counts[BinIndex(values.TxErrorNs[i] / 1000.0, histogram.Scale)];
    }
  }
  return histogram;
}
