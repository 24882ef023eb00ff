#include "exact_values.h"

#include <algorithm>

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t FractionUnitsPerSecond = std::int64_t{1} << 32;

std::int64_t SecondsWord(const TNTPTimestamp& stamp) {
  return LoadBigEndian32(stamp.Seconds.data());
}
std::int64_t FractionWord(const TNTPTimestamp& stamp) {
  return LoadBigEndian32(stamp.Fraction.data());
}

// (seconds + fraction / 2^32) / divisor in nanoseconds, rounded to the nearest, for divisor 1
// or 2. Whole seconds are split off the fraction first so that no product overflows.
std::int64_t FixedPointToNs(std::int64_t seconds, std::int64_t fraction, std::int64_t divisor) {
  std::int64_t carry = fraction / FractionUnitsPerSecond;
  fraction -= carry * FractionUnitsPerSecond;
  if (fraction < 0) {
    fraction += FractionUnitsPerSecond;
    --carry;
  }
  seconds += carry;
  const auto denominator = static_cast<std::uint64_t>(FractionUnitsPerSecond * divisor);
  const auto fractionNs =
      (static_cast<std::uint64_t>(fraction) * NanosecondsPerSecond + denominator / 2) / denominator;
  return seconds * (NanosecondsPerSecond / divisor) + static_cast<std::int64_t>(fractionNs);
}

}  // namespace

std::int64_t NTPDifferenceNs(const TNTPTimestamp& a, const TNTPTimestamp& b) {
  return FixedPointToNs(SecondsWord(a) - SecondsWord(b), FractionWord(a) - FractionWord(b), 1);
}

std::int64_t NTPOffsetFromMidNs(const TNTPTimestamp& stamp, const TNTPTimestamp& refReceive,
                                const TNTPTimestamp& refTransmit) {
  const std::int64_t seconds =
      2 * SecondsWord(stamp) - SecondsWord(refReceive) - SecondsWord(refTransmit);
  const std::int64_t fraction =
      2 * FractionWord(stamp) - FractionWord(refReceive) - FractionWord(refTransmit);
  return FixedPointToNs(seconds, fraction, 2);
}

void TExactValues::Add(const TCallRecord& call) {
  const int i = call.Slot;
  const TNTPPacket& test = call.TestReply;
  const TNTPPacket& ref = call.RefReply;
  ServerDiffNs[i] = NTPDifferenceNs(test.TransmitTimestamp, test.ReceiveTimestamp);
  RXOffsetNs[i] =
      NTPOffsetFromMidNs(test.ReceiveTimestamp, ref.ReceiveTimestamp, ref.TransmitTimestamp);
  TXOffsetNs[i] =
      NTPOffsetFromMidNs(test.TransmitTimestamp, ref.ReceiveTimestamp, ref.TransmitTimestamp);
  ClientDiffNs[i] = call.ReceiveReading.TotalNanoseconds() - call.SendReading.TotalNanoseconds();
  Stored[i] = true;
}

int TExactValues::StoredSlots() const {
  return static_cast<int>(std::count(Stored.begin(), Stored.end(), true));
}
