#pragma once
// What a scrape asks of /probe, read from its query parameters and headers: the target and
// module (checked: every byte that comes from the network is judged here), whether it wants
// the probe's log, which exposition format its Accept header prefers, and the deadline that
// its X-Prometheus-Scrape-Timeout-Seconds leaves.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "metrics_text.h"

inline constexpr std::size_t MaxTargetLength = 255;
inline constexpr std::size_t MaxModuleLength = 64;
// What the exporter keeps for itself of a scrape's timeout: the answer must travel back.
inline constexpr double ScrapeTimeoutMarginSeconds = 0.5;

// A query parameter as the HTTP side decoded it: any bytes, NUL included.
struct TQueryParameter {
  std::string Name;
  std::string Value;
};

struct TProbeRequest {
  std::string Target;  // as given: HOST or HOST:PORT, [IPV6]:PORT
  std::string Host;
  std::optional<int> Port;
  std::string Module;
  bool Debug = false;
};

// A request that cannot be served: a 400 answer whose one line says why.
class EBadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// target (required), module (the module "default" when absent), debug (true/false);
// throws EBadRequest for a parameter that is missing, empty, given twice, too long, or holds
// control bytes, and for a target that is not HOST[:PORT].
TProbeRequest ParseProbeRequest(const std::vector<TQueryParameter>& parameters);

// OpenMetrics 1.0.0 when the Accept header ranks application/openmetrics-text (version
// 1.0.0 or none) at least as high as the text format; the text format 0.0.4 otherwise.
TMetricsFormat NegotiateFormat(const std::string& accept);

// The seconds a probe may take: the module's timeout, or less when the scraper's header
// leaves less (its value minus the margin, never below 0). A header that is no positive
// number is ignored.
double ProbeSecondsAllowed(double moduleTimeoutSeconds, const std::string* scrapeTimeoutHeader);
