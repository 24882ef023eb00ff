#pragma once
// What the command line's clock tests found, as text lines and as JSON: the single-thread
// loop on a clock read in nanoseconds, and the cross-CPU warp test. (The wall clock's single
// loop prints the window's own lines; see clock_sequence.h.)
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include "clock_choice.h"
#include "clock_sequence.h"
#include "clock_warp.h"
#include "text_sinks.h"

// One clock's single-thread loop, all readings in nanoseconds.
struct TSingleClockOutcome {
  TClockId Clock = TClockId::Realtime;
  std::int64_t Start = 0;
  TClockLoopResult Loop;
};

struct TWarpOutcome {
  TClockId Clock = TClockId::Realtime;
  TClockWarpResult Result;
};

// "12.000000345 s": a reading in nanoseconds as seconds.
std::string SecondsText(std::int64_t nanoseconds);

std::string SingleClockTitle(TClockId clock);            // "Clock sequence test: monotonic"
std::string SingleClockStartLine(std::int64_t startNs);  // "  start st  12.000000345 s"
// The verdict lines after the start line, as the wall clock's test writes them, with the
// step in milliseconds to the nanosecond.
std::vector<std::string> SingleClockVerdictLines(const TSingleClockOutcome& outcome);

// "Clock warp test: realtime, 2 threads on CPUs 0, 1"
std::string WarpTitle(TClockId clock, const std::vector<int>& cpus);
std::vector<std::string> WarpVerdictLines(const TWarpOutcome& outcome);

nlohmann::ordered_json SingleClockJson(const TSingleClockOutcome& outcome);
nlohmann::ordered_json WarpJson(const TWarpOutcome& outcome);
