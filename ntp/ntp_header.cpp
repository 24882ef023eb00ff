#include "ntp_header.h"

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t FractionUnitsPerSecond = std::int64_t{1} << 32;

// a - b modulo 2^64 as a signed number of fraction units.
std::int64_t SignedDistance(const TNTPTimestamp& a, const TNTPTimestamp& b) {
  return static_cast<std::int64_t>(NTPTimestampToRaw(a) - NTPTimestampToRaw(b));
}

// Whole seconds of a signed distance, rounded down, and its fraction (0 .. 2^32 - 1).
std::int64_t SecondsOf(std::int64_t distance) {
  return distance >> 32;  // arithmetic: rounds down
}
std::int64_t FractionOf(std::int64_t distance) {
  return distance & (FractionUnitsPerSecond - 1);
}

// (seconds + fraction / 2^32) / divisor in nanoseconds, rounded to the nearest, for divisor 1
// or 2 and a fraction below 2 * 2^32. Whole seconds are split off the fraction first so that
// no product overflows.
std::int64_t FixedPointToNs(std::int64_t seconds, std::int64_t fraction, std::int64_t divisor) {
  const std::int64_t carry = fraction / FractionUnitsPerSecond;
  fraction -= carry * FractionUnitsPerSecond;
  seconds += carry;
  const auto denominator = static_cast<std::uint64_t>(FractionUnitsPerSecond * divisor);
  const auto fractionNs =
      (static_cast<std::uint64_t>(fraction) * NanosecondsPerSecond + denominator / 2) / denominator;
  return seconds * (NanosecondsPerSecond / divisor) + static_cast<std::int64_t>(fractionNs);
}

}  // namespace

std::uint64_t NTPTimestampToRaw(const TNTPTimestamp& stamp) {
  return (std::uint64_t{LoadBigEndian32(stamp.Seconds.data())} << 32) |
         LoadBigEndian32(stamp.Fraction.data());
}

TNTPTimestamp NTPTimestampFromRaw(std::uint64_t raw) {
  TNTPTimestamp stamp;
  StoreBigEndian32(static_cast<std::uint32_t>(raw >> 32), stamp.Seconds.data());
  StoreBigEndian32(static_cast<std::uint32_t>(raw), stamp.Fraction.data());
  return stamp;
}

std::int64_t NTPDifferenceNs(const TNTPTimestamp& a, const TNTPTimestamp& b) {
  const std::int64_t distance = SignedDistance(a, b);
  return FixedPointToNs(SecondsOf(distance), FractionOf(distance), 1);
}

std::int64_t NTPOffsetFromMidNs(const TNTPTimestamp& stamp, const TNTPTimestamp& refReceive,
                                const TNTPTimestamp& refTransmit) {
  const std::int64_t toReceive = SignedDistance(stamp, refReceive);
  const std::int64_t toTransmit = SignedDistance(stamp, refTransmit);
  return FixedPointToNs(SecondsOf(toReceive) + SecondsOf(toTransmit),
                        FractionOf(toReceive) + FractionOf(toTransmit), 2);
}
