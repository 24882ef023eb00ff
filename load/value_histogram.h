#pragma once
// Signed nanosecond values counted in a fixed set of log-linear buckets: exact below 2048 ns,
// then within 1/2048 of the value, so that a step of any length takes the same memory and its
// median, p99 and maximum come without keeping the values themselves.
#include <cstdint>
#include <optional>
#include <vector>

// Median, 99th percentile (nearest rank) and maximum, in nanoseconds.
struct TDistribution {
  double MedianNs = 0;
  double P99Ns = 0;
  double MaxNs = 0;
};

class TValueHistogram {
 public:
  TValueHistogram();

  void Add(std::int64_t valueNs);
  void Clear();
  std::uint64_t Count() const { return Total; }
  // Nothing when no value was added.
  std::optional<TDistribution> Summary() const;
  // The value at quantile q (0 < q <= 1, nearest rank) as its bucket's middle; the maximum is
  // kept exact.
  double Quantile(double q) const;

 private:
  std::vector<std::uint64_t> Negative;  // by bucket of -value
  std::vector<std::uint64_t> Positive;  // by bucket of value (0 included)
  std::uint64_t Total = 0;
  std::int64_t Largest = 0;
};
