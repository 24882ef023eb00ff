#include "clock_report.h"

#include <cmath>
#include <nlohmann/json.hpp>

using TJson = nlohmann::ordered_json;

std::string SecondsText(std::int64_t nanoseconds) {
  return FixedPointText(nanoseconds, 9, ".") + " s";
}

namespace {

std::string MillisecondsText(std::int64_t nanoseconds) {
  return FixedPointText(nanoseconds, 6, ".") + " ms";
}

std::string CpuList(const std::vector<int>& cpus) {
  std::string list;
  for (const int cpu : cpus) list += (list.empty() ? "" : ", ") + std::to_string(cpu);
  return list;
}

}  // namespace

std::string SingleClockTitle(TClockId clock) {
  return "Clock sequence test: " + std::string(ClockName(clock));
}

std::string SingleClockStartLine(std::int64_t startNs) {
  return "  start st  " + SecondsText(startNs);
}

std::vector<std::string> SingleClockVerdictLines(const TSingleClockOutcome& outcome) {
  TRecordingDiagnostics lines;
  const TClockLoopResult& loop = outcome.Loop;
  if (loop.Passed) {
    AppendClockSequencePass(lines, loop.Count);
  } else {
    AppendClockSequenceFailure(lines, loop.Count,
                               "    " + MillisecondsText(loop.Current - loop.Previous));
  }
  return lines.Lines;
}

std::string WarpTitle(TClockId clock, const std::vector<int>& cpus) {
  return "Clock warp test: " + std::string(ClockName(clock)) + ", " + std::to_string(cpus.size()) +
         (cpus.size() == 1 ? " thread on CPU " : " threads on CPUs ") + CpuList(cpus);
}

std::vector<std::string> WarpVerdictLines(const TWarpOutcome& outcome) {
  std::vector<std::string> lines;
  const TClockWarpResult& result = outcome.Result;
  if (const auto& warp = result.Warp) {
    lines.push_back("Clock warp test failed");
    lines.push_back("  CPU " + std::to_string(warp->PublishedCpu) + " published " +
                    SecondsText(warp->Published) + ", then CPU " + std::to_string(warp->ReadCpu) +
                    " read " + SecondsText(warp->Read));
    lines.push_back("    " + MillisecondsText(warp->Step()));
  } else {
    lines.push_back("Clock warp test passed");
  }
  for (const TCpuReadings& thread : result.Threads) {
    lines.push_back("  CPU " + std::to_string(thread.Cpu) + ": " + std::to_string(thread.Readings) +
                    " readings, " + std::to_string(std::llround(thread.ReadingsPerSecond())) +
                    " readings/s");
  }
  return lines;
}

TJson SingleClockJson(const TSingleClockOutcome& outcome) {
  const TClockLoopResult& loop = outcome.Loop;
  TJson step = nullptr;
  if (!loop.Passed) {
    step = {{"before_ns", loop.Previous},
            {"after_ns", loop.Current},
            {"step_ns", loop.Current - loop.Previous}};
  }
  return {{"clock", ClockName(outcome.Clock)},
          {"passed", loop.Passed},
          {"readings", loop.Count},
          {"start_ns", outcome.Start},
          {"step", step}};
}

TJson WarpJson(const TWarpOutcome& outcome) {
  const TClockWarpResult& result = outcome.Result;
  TJson threads = TJson::array();
  for (const TCpuReadings& thread : result.Threads) {
    threads.push_back({{"cpu", thread.Cpu},
                       {"readings", thread.Readings},
                       {"readings_per_second", std::llround(thread.ReadingsPerSecond())}});
  }
  TJson warp = nullptr;
  if (const auto& w = result.Warp) {
    warp = {{"published_cpu", w->PublishedCpu},
            {"published_ns", w->Published},
            {"read_cpu", w->ReadCpu},
            {"read_ns", w->Read},
            {"step_ns", w->Step()}};
  }
  return {{"clock", ClockName(outcome.Clock)},
          {"passed", !result.Warp},
          {"threads", threads},
          {"warp", warp}};
}
