#pragma once
// A clock for the clock sequence test (100-ns units since 1601) that plays the given
// readings, then stays at the last one for ever (equal readings are no step). Counts its reads.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TScriptedClock {
  std::vector<std::int64_t> Readings;
  std::size_t Reads = 0;

  std::int64_t operator()() {
    const std::size_t at = Reads < Readings.size() ? Reads : Readings.size() - 1;
    ++Reads;
    return Readings[at];
  }
};
