#include "value_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr int SubBucketBits = 11;
constexpr std::uint64_t SubBuckets = std::uint64_t{1} << SubBucketBits;  // 2048
constexpr std::uint64_t HalfSubBuckets = SubBuckets / 2;
constexpr int MaxShift = 64 - SubBucketBits;
constexpr std::size_t BucketCount = SubBuckets + MaxShift * HalfSubBuckets;

// Values below 2048 have a bucket each; above, a value u with bit width 11 + shift lies in
// [sub << shift, (sub + 1) << shift) with sub in 1024..2047.
std::size_t BucketOf(std::uint64_t u) {
  if (u < SubBuckets) return static_cast<std::size_t>(u);
  const int shift = std::bit_width(u) - SubBucketBits;
  const std::uint64_t sub = u >> shift;
  return SubBuckets + (shift - 1) * HalfSubBuckets + (sub - HalfSubBuckets);
}

// The middle of a bucket.
double MiddleOf(std::size_t bucket) {
  if (bucket < SubBuckets) return static_cast<double>(bucket);
  const std::size_t above = bucket - SubBuckets;
  const int shift = static_cast<int>(above / HalfSubBuckets) + 1;
  const double low =
      std::ldexp(static_cast<double>(HalfSubBuckets + above % HalfSubBuckets), shift);
  return low + (std::ldexp(1.0, shift) - 1) / 2;
}

}  // namespace

TValueHistogram::TValueHistogram() : Negative(BucketCount), Positive(BucketCount) {}

void TValueHistogram::Add(std::int64_t valueNs) {
  if (valueNs < 0) {
    ++Negative[BucketOf(0 - static_cast<std::uint64_t>(valueNs))];
  } else {
    ++Positive[BucketOf(static_cast<std::uint64_t>(valueNs))];
  }
  Largest = Total == 0 ? valueNs : std::max(Largest, valueNs);
  ++Total;
}

void TValueHistogram::Clear() {
  std::fill(Negative.begin(), Negative.end(), 0);
  std::fill(Positive.begin(), Positive.end(), 0);
  Total = 0;
  Largest = 0;
}

double TValueHistogram::Quantile(double q) const {
  const auto rank = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(Total))));
  std::uint64_t seen = 0;
  for (std::size_t i = BucketCount; i-- > 0;) {  // the most negative first
    seen += Negative[i];
    if (seen >= rank) return -MiddleOf(i);
  }
  for (std::size_t i = 0; i < BucketCount; ++i) {
    seen += Positive[i];
    if (seen >= rank) return std::min(MiddleOf(i), static_cast<double>(Largest));
  }
  return static_cast<double>(Largest);
}

std::optional<TDistribution> TValueHistogram::Summary() const {
  if (Total == 0) return std::nullopt;
  return TDistribution{Quantile(0.5), Quantile(0.99), static_cast<double>(Largest)};
}
