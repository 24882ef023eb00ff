#include "exact_values.h"

#include <algorithm>

void TExactValues::Add(const TCallRecord& call) {
  const int i = call.Slot;
  const TNTPPacket& test = call.TestReply;
  const TNTPPacket& ref = call.RefReply;
  ServerDiffNs[i] = NTPDifferenceNs(test.TransmitTimestamp, test.ReceiveTimestamp);
  RXOffsetNs[i] =
      NTPOffsetFromMidNs(test.ReceiveTimestamp, ref.ReceiveTimestamp, ref.TransmitTimestamp);
  TXOffsetNs[i] =
      NTPOffsetFromMidNs(test.TransmitTimestamp, ref.ReceiveTimestamp, ref.TransmitTimestamp);
  ClientDiffNs[i] = call.RefTimes.RoundTripNs();
  const bool interleaved = call.Pair && call.Pair->Answer == TPairAnswer::Interleaved;
  const std::int64_t txRx =
      interleaved ? PairTimes(test, call.Pair->SecondReply).TrueTxRxNs : ServerDiffNs[i];
  PathDelayNs[i] = call.TestTimes.RoundTripNs() - txRx;
  Stored[i] = true;
  ReferenceStamps.Add(call.RefTimes);
  ServerStamps.Add(call.TestTimes);
}

int TExactValues::StoredSlots() const {
  return static_cast<int>(std::count(Stored.begin(), Stored.end(), true));
}
