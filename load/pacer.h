#pragma once
// When the requests of a step are due: request i (from 0) at i / rate seconds after the step's
// start, so that they leave evenly spread however late the sender looks at the clock.
#include <algorithm>
#include <cmath>
#include <cstdint>

class TPacer {
 public:
  TPacer(double rate, double seconds)
      : Rate(rate), Total(static_cast<std::uint64_t>(std::llround(rate * seconds))) {}

  // The requests of the whole step.
  std::uint64_t Planned() const { return Total; }
  // How many are due elapsedNs after the start (the first at once).
  std::uint64_t DueAt(std::int64_t elapsedNs) const {
    if (elapsedNs < 0) return 0;
    const auto due =
        static_cast<std::uint64_t>(std::floor(Rate * 1e-9 * static_cast<double>(elapsedNs))) + 1;
    return std::min(due, Total);
  }
  // When request index is due, in ns after the start.
  std::int64_t DueTimeNs(std::uint64_t index) const {
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(index) * 1e9 / Rate));
  }

 private:
  double Rate;
  std::uint64_t Total;
};
