#pragma once
// What the exporter keeps about itself: probes by module and result, the time they took,
// scrapes refused and why, scrapes answered at their deadline, the config's last reload, and the
// last probes with their logs for the front page. Answered on /metrics with the process metrics and
// ntpprobe_build_info.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "metric_families.h"
#include "probe_run.h"

inline constexpr std::size_t RecentProbesKept = 50;

struct TRecentProbe {
  std::uint64_t Id = 0;
  double UnixSeconds = 0;
  std::string Module;
  std::string Target;
  bool Success = false;
  double DurationSeconds = 0;
  std::string Log;
};

class TExporterStats {
 public:
  void ProbeFinished(const TProbeOutcome& outcome);
  // reason: "busy" (the limit of probes at once), "forbidden" (outside --allow-target),
  // "bad_request".
  void Refused(const std::string& reason);
  void ConfigLoaded(bool success);
  // A scrape answered with success 0 at its deadline: the probe it waited for had not finished.
  void PastDeadline(const std::string& module);

  // The exporter's own families (not the process metrics), inFlight as the flights count it.
  TMetricFamilies Metrics(int inFlight) const;
  // The last probes, newest first.
  std::vector<TRecentProbe> Recent() const;
  // A kept probe's log; false when it is no longer kept.
  bool Log(std::uint64_t id, std::string& log) const;

 private:
  struct TModuleCounts {
    double Successes = 0;
    double Failures = 0;
    double Seconds = 0;
  };
  mutable std::mutex Lock;
  std::map<std::string, TModuleCounts> Modules;
  std::map<std::string, double> Refusals;
  std::map<std::string, double> PastDeadlines;  // by module
  double ConfigReloadSuccess = 1;
  double ConfigReloadSeconds = 0;
  std::uint64_t NextId = 1;
  std::deque<TRecentProbe> Kept;  // newest first
};
