#include "probe_request.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "exporter_config.h"
#include "printable_text.h"
#include "server_argument.h"

namespace {

bool HasControlBytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A target's host is a name or an address literal: letters, digits, - . _ and (IPv6) : . A
// '%' left in a value is bad percent-encoding that the HTTP side let through.
bool IsHostText(const std::string& host) {
  return std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == ':';
  });
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// One entry of an Accept header: its media type and its weight (q, 1 when absent); the
// OpenMetrics entry only counts with version 1.0.0 or none.
struct TAcceptEntry {
  std::string Type;
  double Weight = 1;
  std::string Version;
};

TAcceptEntry ReadAcceptEntry(const std::string& text) {
  TAcceptEntry entry;
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string part = Trim(text.substr(start, end - start));
    if (first) {
      entry.Type = Lower(part);
      first = false;
    } else if (const std::size_t equals = part.find('='); equals != std::string::npos) {
      const std::string name = Lower(Trim(part.substr(0, equals)));
      const std::string value = Trim(part.substr(equals + 1));
      if (name == "q") {
        char* used = nullptr;
        const double weight = std::strtod(value.c_str(), &used);
        entry.Weight = (used && *used == '\0' && weight >= 0 && weight <= 1) ? weight : 0;
      } else if (name == "version") {
        entry.Version = value;
      }
    }
    start = end + 1;
  }
  return entry;
}

}  // namespace

TProbeRequest ParseProbeRequest(const std::vector<TQueryParameter>& parameters) {
  TProbeRequest request;
  std::set<std::string> seen;
  bool hasTarget = false;
  for (const TQueryParameter& parameter : parameters) {
    const std::string name = PrintableText(parameter.Name);
    if (parameter.Name != "target" && parameter.Name != "module" && parameter.Name != "debug") {
      continue;  // others are ignored, as blackbox_exporter ignores them
    }
    if (!seen.insert(parameter.Name).second) throw EBadRequest(name + " given twice");
    const std::string& value = parameter.Value;
    if (value.empty()) throw EBadRequest(name + " is empty");
    if (HasControlBytes(value)) throw EBadRequest(name + " holds control characters");
    if (parameter.Name == "target") {
      if (value.size() > MaxTargetLength) {
        throw EBadRequest("target is longer than " + std::to_string(MaxTargetLength) + " bytes");
      }
      const auto server = ParseServerArgument(value);
      if (!server || !IsHostText(server->Host)) {
        throw EBadRequest("target " + PrintableText(value) + " is not " + ServerArgumentForms);
      }
      request.Target = value;
      request.Host = server->Host;
      request.Port = server->Port;
      hasTarget = true;
    } else if (parameter.Name == "module") {
      if (value.size() > MaxModuleLength) {
        throw EBadRequest("module is longer than " + std::to_string(MaxModuleLength) + " bytes");
      }
      request.Module = value;
    } else {
      if (value != "true" && value != "false") throw EBadRequest("debug must be true or false");
      request.Debug = value == "true";
    }
  }
  if (!hasTarget) throw EBadRequest("target is missing");
  if (request.Module.empty()) request.Module = DefaultModuleName;
  return request;
}

TMetricsFormat NegotiateFormat(const std::string& accept) {
  double openMetrics = -1;
  double text = -1;
  std::size_t start = 0;
  while (start <= accept.size()) {
    const std::size_t end = std::min(accept.find(',', start), accept.size());
    const TAcceptEntry entry = ReadAcceptEntry(accept.substr(start, end - start));
    if (entry.Type == "application/openmetrics-text" &&
        (entry.Version.empty() || entry.Version == "1.0.0")) {
      openMetrics = std::max(openMetrics, entry.Weight);
    } else if (entry.Type == "text/plain" || entry.Type == "*/*" || entry.Type == "text/*") {
      text = std::max(text, entry.Weight);
    }
    start = end + 1;
  }
  return openMetrics > 0 && openMetrics >= text ? TMetricsFormat::OpenMetrics100
                                                : TMetricsFormat::Text004;
}

double ProbeSecondsAllowed(double moduleTimeoutSeconds, const std::string* scrapeTimeoutHeader) {
  if (!scrapeTimeoutHeader) return moduleTimeoutSeconds;
  char* used = nullptr;
  const double scrape = std::strtod(scrapeTimeoutHeader->c_str(), &used);
  if (!used || *used != '\0' || used == scrapeTimeoutHeader->c_str() || !std::isfinite(scrape) ||
      scrape <= 0) {
    return moduleTimeoutSeconds;
  }
  return std::max(0.0, std::min(moduleTimeoutSeconds, scrape - ScrapeTimeoutMarginSeconds));
}
