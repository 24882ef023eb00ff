#pragma once
// What serve answers, apart from HTTP itself: the routes (/probe, /metrics, /, /logs,
// POST /-/reload), the checks on a probe's request (module, target, --allow-target), the limits
// on probes, the config and its reload, and the log (one line per probe or refusal, on the
// stream it is given). The HTTP side (http_server.h) hands it requests and sends its answers.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "exporter_config.h"
#include "exporter_stats.h"
#include "probe_flights.h"
#include "probe_request.h"
#include "target_allow_list.h"

inline constexpr int DefaultMaxConcurrentProbes = 4;

struct THttpRequest {
  std::string Method;
  std::string Path;
  std::vector<TQueryParameter> Query;
  std::string Accept;
  std::optional<std::string> ScrapeTimeout;  // X-Prometheus-Scrape-Timeout-Seconds
};

struct THttpAnswer {
  int Status = 200;
  std::string ContentType;
  std::string Body;
};

struct TServeSettings {
  std::string ConfigPath;  // empty: the module "default" only, and nothing to reload
  int MaxConcurrentProbes = DefaultMaxConcurrentProbes;
  TTargetAllowList AllowedTargets;
};

// A scrape waiting for a probe; Finish answers it once the probe is done or at Deadline,
// whichever comes first.
struct TPendingProbe {
  std::shared_ptr<TProbeFlight> Flight;
  TMetricsFormat Format = TMetricsFormat::Text004;
  bool Debug = false;
  std::string Module;
  std::string Target;
  std::chrono::steady_clock::time_point Arrival;
  // Its own: a probe under way that it joined, or one of another module that it waits for,
  // may have a later one.
  std::chrono::steady_clock::time_point Deadline;
};

class TExporterService {
 public:
  TExporterService(TServeSettings settings, TExporterConfig config, std::ostream& log,
                   const THostResolver& resolver = SystemResolver());

  std::variant<THttpAnswer, TPendingProbe> Handle(const THttpRequest& request);
  // The probe's answer; before the probe is done (the scrape's deadline came first),
  // ntpprobe_probe_success 0 and a log line that says so.
  THttpAnswer Finish(const TPendingProbe& pending);

  // Reads the config file again; an invalid one is refused (its error logged, false) and the
  // old one stays. True, and nothing read, without a config file.
  bool Reload();
  // Refuses new probes (503) and returns once those under way are done and answered: before
  // the HTTP side stops.
  void StopProbes();
  // One line on the log, whole, whatever thread writes it.
  void LogLine(const std::string& line);

 private:
  std::variant<THttpAnswer, TPendingProbe> Probe(const THttpRequest& request);
  THttpAnswer Refuse(int status, const std::string& reason, const std::string& line);
  THttpAnswer OwnMetrics(const THttpRequest& request) const;
  THttpAnswer FrontPage() const;
  THttpAnswer ProbeLog(const THttpRequest& request) const;
  std::shared_ptr<const TExporterConfig> Config() const;

  const TServeSettings Settings;
  THostResolver Resolver;  // a copy: the default argument is a temporary
  std::ostream& LogStream;
  std::mutex LogLock;
  mutable std::mutex ConfigLock;
  std::shared_ptr<const TExporterConfig> CurrentConfig;
  TExporterStats Stats;
  std::atomic<bool> Stopping{false};
  TProbeFlights Flights;  // last: its destructor waits for probes that use the rest
};
