#include "exporter_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "metrics_text.h"
#include "ntpprobe_version.h"
#include "printable_text.h"
#include "process_metrics.h"
#include "run_metrics.h"

namespace {

constexpr const char* PlainText = "text/plain; charset=utf-8";

THttpAnswer Text(int status, const std::string& body) {
  return {status, PlainText, body + "\n"};
}

// The moment as a log line starts it, RFC 3339 in UTC with milliseconds.
std::string LogTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms));
  return text;
}

std::string Html(const std::string& text) {
  std::string out;
  for (const char c : PrintableText(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

const std::string* Parameter(const THttpRequest& request, const std::string& name) {
  for (const TQueryParameter& parameter : request.Query) {
    if (parameter.Name == name) return &parameter.Value;
  }
  return nullptr;
}

}  // namespace

TExporterService::TExporterService(TServeSettings settings, TExporterConfig config,
                                   std::ostream& log, const THostResolver& resolver)
    : Settings(std::move(settings)),
      Resolver(resolver),
      LogStream(log),
      CurrentConfig(std::make_shared<const TExporterConfig>(std::move(config))),
      Flights(Settings.MaxConcurrentProbes) {
  Stats.ConfigLoaded(true);
}

std::shared_ptr<const TExporterConfig> TExporterService::Config() const {
  const std::lock_guard guard(ConfigLock);
  return CurrentConfig;
}

void TExporterService::LogLine(const std::string& line) {
  const std::lock_guard guard(LogLock);
  LogStream << "ts=" << LogTime() << ' ' << line << '\n' << std::flush;
}

bool TExporterService::Reload() {
  if (Settings.ConfigPath.empty()) return true;
  try {
    auto config = std::make_shared<const TExporterConfig>(LoadExporterConfig(Settings.ConfigPath));
    {
      const std::lock_guard guard(ConfigLock);
      CurrentConfig = std::move(config);
    }
    Stats.ConfigLoaded(true);
    LogLine("level=info msg=\"config reloaded\" file=\"" + PrintableText(Settings.ConfigPath) +
            "\"");
    return true;
  } catch (const EExporterConfig& e) {
    Stats.ConfigLoaded(false);
    LogLine("level=error msg=\"config refused, the old one stays\" file=\"" +
            PrintableText(Settings.ConfigPath) + "\" err=\"" + PrintableText(e.what()) + "\"");
    return false;
  }
}

std::variant<THttpAnswer, TPendingProbe> TExporterService::Handle(const THttpRequest& request) {
  const bool get = request.Method == "GET" || request.Method == "HEAD";
  if (request.Path == "/-/reload") {
    if (request.Method != "POST" && request.Method != "PUT") {
      return Text(405, "use POST to reload the config");
    }
    if (Reload()) return Text(200, "config reloaded");
    return Text(500, "the config file is invalid: the old one stays (see the log)");
  }
  if (request.Path != "/probe" && request.Path != "/metrics" && request.Path != "/" &&
      request.Path != "/logs") {
    return Text(404, "not found: try /, /probe, /metrics");
  }
  if (!get) return Text(405, "only GET is answered here");
  if (request.Path == "/probe") return Probe(request);
  if (request.Path == "/metrics") return OwnMetrics(request);
  if (request.Path == "/logs") return ProbeLog(request);
  return FrontPage();
}

THttpAnswer TExporterService::Refuse(int status, const std::string& reason,
                                     const std::string& line) {
  Stats.Refused(reason);
  return Text(status, line);
}

std::variant<THttpAnswer, TPendingProbe> TExporterService::Probe(const THttpRequest& request) {
  TProbeRequest probe;
  try {
    probe = ParseProbeRequest(request.Query);
  } catch (const EBadRequest& e) {
    return Refuse(400, "bad_request", e.what());
  }
  const std::shared_ptr<const TExporterConfig> config = Config();
  const auto module = config->Modules.find(probe.Module);
  if (module == config->Modules.end()) {
    return Refuse(400, "bad_request", "unknown module " + PrintableText(probe.Module));
  }
  if (!Settings.AllowedTargets.Allows(probe.Host)) {
    LogLine("level=warn msg=\"target not allowed\" module=" + probe.Module +
            " target=" + probe.Target);
    return Refuse(403, "forbidden", "target " + probe.Target + " is not allowed here");
  }
  const double seconds = ProbeSecondsAllowed(
      module->second.TimeoutSeconds, request.ScrapeTimeout ? &*request.ScrapeTimeout : nullptr);
  // The same server under another name or port is another target: only the text is compared.
  const std::string target =
      probe.Host + ":" + std::to_string(probe.Port.value_or(module->second.Pair.Port));
  if (Stopping) return Refuse(503, "busy", "the exporter is stopping");
  const auto arrival = std::chrono::steady_clock::now();
  auto flight = Flights.Join(
      target, probe.Module,
      [moduleCopy = module->second, probe, seconds, arrival, this] {
        return RunProbe(moduleCopy, probe, seconds, arrival, Resolver);
      },
      [this](const TProbeOutcome& outcome) {
        Stats.ProbeFinished(outcome);
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.3fs", outcome.DurationSeconds);
        LogLine("level=info module=" + outcome.Module + " target=" + outcome.Target +
                " success=" + (outcome.Success ? "1" : "0") + " duration=" + duration);
      });
  if (!flight) {
    return Refuse(503, "busy",
                  "too many probes at once (--max-concurrent-probes " +
                      std::to_string(Settings.MaxConcurrentProbes) + "): try again");
  }
  const auto deadline =
      arrival + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::max(0.0, seconds - AnswerMakingSeconds)));
  return TPendingProbe{
      flight,  NegotiateFormat(request.Accept), probe.Debug, probe.Module, probe.Target, arrival,
      deadline};
}

void TExporterService::StopProbes() {
  Stopping = true;
  Flights.WaitIdle();
}

THttpAnswer TExporterService::Finish(const TPendingProbe& pending) {
  if (!pending.Flight->Done()) {
    const std::string line = "the probe of this target had not finished by the scrape's deadline";
    LogLine("level=warn msg=\"" + line + "\" module=" + pending.Module +
            " target=" + pending.Target);
    Stats.PastDeadline(pending.Module);
    if (pending.Debug) return {200, PlainText, line + "\nsuccess=0\n"};
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pending.Arrival).count();
    return {200, MetricsContentType(pending.Format),
            MetricsText(FailedProbeMetrics(waited), pending.Format)};
  }
  const TProbeOutcome& outcome = pending.Flight->Outcome();
  if (pending.Debug) return {200, PlainText, outcome.Log};
  return {200, MetricsContentType(pending.Format), outcome.Body(pending.Format)};
}

THttpAnswer TExporterService::OwnMetrics(const THttpRequest& request) const {
  TMetricFamilies families = Stats.Metrics(Flights.InFlight());
  AddProcessMetrics(families);
  const TMetricsFormat format = NegotiateFormat(request.Accept);
  return {200, MetricsContentType(format), MetricsText(families, format)};
}

THttpAnswer TExporterService::ProbeLog(const THttpRequest& request) const {
  const std::string* id = Parameter(request, "id");
  std::string log;
  char* end = nullptr;
  const unsigned long long number = id ? std::strtoull(id->c_str(), &end, 10) : 0;
  if (!id || id->empty() || *end != '\0' || !Stats.Log(number, log)) {
    return Text(404, "no such probe kept (the last " + std::to_string(RecentProbesKept) + " are)");
  }
  return {200, PlainText, log};
}

THttpAnswer TExporterService::FrontPage() const {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>ntpprobe exporter</title>"
      "</head>\n<body><h1>ntpprobe exporter</h1>\n<p>Version " +
      std::string(NtpprobeVersion) +
      ". <a href=\"/metrics\">Metrics</a> of the exporter itself; probes at "
      "<code>/probe?target=HOST[:PORT]&amp;module=NAME</code>.</p>\n<h2>Modules</h2>\n<ul>\n";
  for (const auto& [name, module] : Config()->Modules) {
    page += "<li>" + Html(name) + ": reference " + Html(module.Pair.Reference) + ", " +
            std::to_string(module.Pair.Calls) + " calls" +
            (module.Pair.Interleaved ? ", interleaved" : "") +
            (module.Pair.NtsServer ? ", NTS" : "") + "</li>\n";
  }
  page +=
      "</ul>\n<h2>Recent probes</h2>\n<table>\n<tr><th>Module</th><th>Target</th>"
      "<th>Result</th><th>Duration</th><th>Log</th></tr>\n";
  for (const TRecentProbe& probe : Stats.Recent()) {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f s", probe.DurationSeconds);
    page += "<tr><td>" + Html(probe.Module) + "</td><td>" + Html(probe.Target) + "</td><td>" +
            (probe.Success ? "success" : "failure") + "</td><td>" + duration +
            "</td><td><a href=\"/logs?id=" + std::to_string(probe.Id) + "\">log</a></td></tr>\n";
  }
  page += "</table>\n</body></html>\n";
  return {200, "text/html; charset=utf-8", page};
}
