#include "exporter_stats.h"

#include <algorithm>
#include <chrono>

#include "ntpprobe_version.h"

namespace {

double UnixNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

void TExporterStats::ProbeFinished(const TProbeOutcome& outcome) {
  const std::lock_guard guard(Lock);
  TModuleCounts& counts = Modules[outcome.Module];
  (outcome.Success ? counts.Successes : counts.Failures) += 1;
  counts.Seconds += outcome.DurationSeconds;
  Kept.push_front({NextId++, UnixNow(), outcome.Module, outcome.Target, outcome.Success,
                   outcome.DurationSeconds, outcome.Log});
  if (Kept.size() > RecentProbesKept) Kept.pop_back();
}

void TExporterStats::Refused(const std::string& reason) {
  const std::lock_guard guard(Lock);
  Refusals[reason] += 1;
}

void TExporterStats::PastDeadline(const std::string& module) {
  const std::lock_guard guard(Lock);
  PastDeadlines[module] += 1;
}

void TExporterStats::ConfigLoaded(bool success) {
  const std::lock_guard guard(Lock);
  ConfigReloadSuccess = success ? 1 : 0;
  if (success) ConfigReloadSeconds = UnixNow();
}

TMetricFamilies TExporterStats::Metrics(int inFlight) const {
  const std::lock_guard guard(Lock);
  TMetricFamilies families;
  // A family is filled before the next is added: adding one may move the others.
  TMetricFamily& probes = AddFamily(families, "ntpprobe_exporter_probes", TMetricType::Counter,
                                    "Probes made, by module and result.");
  for (const auto& [module, counts] : Modules) {
    probes.Add(counts.Successes, {{"module", module}, {"result", "success"}});
    probes.Add(counts.Failures, {{"module", module}, {"result", "failure"}});
  }
  TMetricFamily& seconds =
      AddFamily(families, "ntpprobe_exporter_probe_duration_seconds", TMetricType::Counter,
                "Time spent in probes, by module, in seconds.");
  for (const auto& [module, counts] : Modules) seconds.Add(counts.Seconds, {{"module", module}});
  TMetricFamily& refused =
      AddFamily(families, "ntpprobe_exporter_scrapes_refused", TMetricType::Counter,
                "Scrapes of /probe answered without a probe, by reason.");
  for (const char* reason : {"bad_request", "busy", "forbidden"}) {
    const auto found = Refusals.find(reason);
    refused.Add(found == Refusals.end() ? 0 : found->second, {{"reason", reason}});
  }
  TMetricFamily& pastDeadline = AddFamily(
      families, "ntpprobe_exporter_scrapes_past_deadline", TMetricType::Counter,
      "Scrapes of /probe answered with success 0 at their deadline, the probe they waited for "
      "not finished, by module.");
  for (const auto& [module, count] : PastDeadlines) pastDeadline.Add(count, {{"module", module}});
  AddFamily(families, "ntpprobe_exporter_probes_in_flight", TMetricType::Gauge,
            "Probes under way now.")
      .Add(inFlight);
  AddFamily(families, "ntpprobe_exporter_config_last_reload_successful", TMetricType::Gauge,
            "Whether the last load of the modules file succeeded.")
      .Add(ConfigReloadSuccess);
  AddFamily(families, "ntpprobe_exporter_config_last_reload_success_timestamp_seconds",
            TMetricType::Gauge, "When the modules file was last loaded, in Unix seconds.")
      .Add(ConfigReloadSeconds);
  AddFamily(families, "ntpprobe_build", TMetricType::Info, "The version of ntpprobe.")
      .Add(1, {{"version", NtpprobeVersion}});
  return families;
}

std::vector<TRecentProbe> TExporterStats::Recent() const {
  const std::lock_guard guard(Lock);
  return {Kept.begin(), Kept.end()};
}

bool TExporterStats::Log(std::uint64_t id, std::string& log) const {
  const std::lock_guard guard(Lock);
  const auto found =
      std::find_if(Kept.begin(), Kept.end(), [id](const TRecentProbe& p) { return p.Id == id; });
  if (found == Kept.end()) return false;
  log = found->Log;
  return true;
}
