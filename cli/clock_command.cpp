#include "clock_command.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "clock_report.h"
#include "clock_sources.h"
#include "cpu_affinity.h"

using TJson = nlohmann::ordered_json;

namespace {

std::vector<int> ChooseCpus(const TClockSequenceOptions& options) {
  std::vector<int> cpus = UsableCpus();
  const std::size_t wanted = options.AllCpus ? std::min(cpus.size(), ClockWarpMaxThreads)
                                             : static_cast<std::size_t>(options.Threads);
  if (wanted > cpus.size()) {
    throw std::invalid_argument("--threads " + std::to_string(options.Threads) + ": only " +
                                std::to_string(cpus.size()) + " CPUs are usable");
  }
  cpus.resize(wanted);
  return cpus;
}

// The single loop on one clock, in nanoseconds; onStart gets the start reading before the
// loop begins. The wall clock is read as the window's test reads it (100-ns units since 1601),
// so that the JSON tells of the same test as the text.
TSingleClockOutcome RunSingleClock(TClockId id, std::int32_t readings,
                                   const std::function<void(std::int64_t)>& onStart) {
  if (id == TClockId::Realtime) {
    TSystemFileTimeClock clock;
    const std::int64_t start = clock();
    onStart(NanosecondsFromFileTime(start));
    TClockLoopResult loop = ClockLoop(clock, start, readings);
    loop.Previous = NanosecondsFromFileTime(loop.Previous);
    loop.Current = NanosecondsFromFileTime(loop.Current);
    return {id, NanosecondsFromFileTime(start), loop};
  }
  return VisitClock(id, [&](auto clock) {
    const std::int64_t start = clock();
    onStart(start);
    return TSingleClockOutcome{id, start, ClockLoop(clock, start, readings)};
  });
}

void PrintLines(const std::vector<std::string>& lines, std::ostream& out) {
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
}

}  // namespace

int ClockSequenceCommand(const TClockSequenceOptions& options, std::ostream& out,
                         std::ostream& err) {
  std::vector<TClockId> clocks;
  std::vector<int> cpus;
  try {
    clocks = ChooseClocks(options.Clock);
    if (options.AllCpus || options.Threads > 0) cpus = ChooseCpus(options);
  } catch (const std::invalid_argument& e) {
    err << "clock-sequence: " << e.what() << '\n';
    return ExitBadUsage;
  }

  const bool text = !options.Json;
  bool passed = true;
  TJson results = TJson::array();
  for (const TClockId id : clocks) {
    if (!cpus.empty()) {
      if (text) out << WarpTitle(id, cpus) << '\n' << std::flush;
      const TWarpOutcome outcome{id, VisitClock(id, [&](auto source) {
                                   return ClockWarpTest(source, cpus, options.Readings,
                                                        PinThisThreadToCpu);
                                 })};
      passed = passed && !outcome.Result.Warp;
      if (text)
        PrintLines(WarpVerdictLines(outcome), out);
      else
        results.push_back(WarpJson(outcome));
    } else if (text && id == TClockId::Realtime) {
      TSystemFileTimeClock clock;
      passed = ClockSequenceCommand(clock, out, options.Readings) == ExitSuccess && passed;
    } else {
      if (text) out << SingleClockTitle(id) << '\n';
      const TSingleClockOutcome outcome =
          RunSingleClock(id, options.Readings, [&](std::int64_t start) {
            if (text) out << SingleClockStartLine(start) << '\n' << std::flush;
          });
      passed = passed && outcome.Loop.Passed;
      if (text)
        PrintLines(SingleClockVerdictLines(outcome), out);
      else
        results.push_back(SingleClockJson(outcome));
    }
  }
  if (options.Json) {
    const TJson json = {{"passed", passed},
                        {"readings", options.Readings},
                        {"cpus", cpus.empty() ? TJson(nullptr) : TJson(cpus)},
                        {"clocks", results}};
    out << json.dump() << '\n';
  }
  return ClockSequenceExitCode(passed);
}
