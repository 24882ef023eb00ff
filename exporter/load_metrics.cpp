#include "load_metrics.h"

#include <charconv>
#include <functional>

namespace {

constexpr double NsPerSecond = 1e9;

// The shortest text that reads back as the same number, without an exponent.
std::string Number(double value) {
  char text[32];
  return std::string(text,
                     std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

std::vector<TMetricLabel> StepLabels(std::size_t index, const TLoadStep& step) {
  return {{"step", std::to_string(index + 1)}, {"rate_asked", Number(step.RateAsked)}};
}

// A gauge with one sample per step that has the value.
void AddPerStep(TMetricFamilies& f, const TLoadReport& report, const std::string& name,
                const std::string& help,
                const std::function<std::optional<double>(const TLoadStep&)>& value) {
  TMetricFamily& family = AddFamily(f, name, TMetricType::Gauge, help);
  for (std::size_t i = 0; i < report.Steps.size(); ++i) {
    if (const std::optional<double> v = value(report.Steps[i])) {
      family.Add(*v, StepLabels(i, report.Steps[i]));
    }
  }
  if (family.Samples.empty()) f.pop_back();
}

// Median, p99 and maximum of a distribution of the steps, in seconds.
void AddDistribution(TMetricFamilies& f, const TLoadReport& report, const std::string& name,
                     const std::string& what,
                     std::optional<TDistribution> TLoadStep::*distribution) {
  const auto part = [&](double TDistribution::*field) {
    return [distribution, field](const TLoadStep& step) -> std::optional<double> {
      const std::optional<TDistribution>& d = step.*distribution;
      if (!d) return std::nullopt;
      return (*d).*field / NsPerSecond;
    };
  };
  AddPerStep(f, report, name + "_median_seconds", "Median of " + what + ".",
             part(&TDistribution::MedianNs));
  AddPerStep(f, report, name + "_p99_seconds", "99th percentile of " + what + ".",
             part(&TDistribution::P99Ns));
  AddPerStep(f, report, name + "_max_seconds", "Maximum of " + what + ".",
             part(&TDistribution::MaxNs));
}

std::optional<double> Count(std::uint64_t n) {
  return static_cast<double>(n);
}

}  // namespace

const char* LoadStopLabel(TLoadStop stop) {
  switch (stop) {
    case TLoadStop::LastRate:
      return "last_rate";
    case TLoadStop::Loss:
      return "loss";
    case TLoadStop::GeneratorLimit:
      return "generator_limit";
    case TLoadStop::Interrupted:
      return "interrupted";
    case TLoadStop::SocketError:
      return "socket_error";
  }
  return "";
}

TMetricFamilies LoadMetrics(const std::string& host, const TLoadReport& report) {
  TMetricFamilies f;
  AddFamily(f, "ntpprobe_load", TMetricType::Info,
            "The ramp: the server as given, its address and port, and why the ramp stopped.")
      .Add(1, {{"host", host},
               {"address", report.AddressText},
               {"port", std::to_string(report.Port)},
               {"stop_reason", LoadStopLabel(report.Stop)}});
  AddFamily(f, "ntpprobe_load_sources", TMetricType::Gauge, "UDP sources that sent the requests.")
      .Add(report.Sources);
  AddFamily(f, "ntpprobe_load_source_addresses", TMetricType::Gauge,
            "Addresses the server saw the sources come from (1: they differ by port only).")
      .Add(report.SourceAddresses);
  AddFamily(f, "ntpprobe_load_steps", TMetricType::Gauge, "Steps the ramp made.")
      .Add(static_cast<double>(report.Steps.size()));

  AddPerStep(f, report, "ntpprobe_load_rate_achieved",
             "Requests a second that the step sent (its achieved rate).",
             [](const TLoadStep& s) { return std::optional(s.RateAchieved); });
  AddPerStep(f, report, "ntpprobe_load_requests", "Requests the step sent.",
             [](const TLoadStep& s) { return Count(s.Sent); });
  AddPerStep(f, report, "ntpprobe_load_replies",
             "Replies within their request's wait (valid, kiss-o'-death or invalid).",
             [](const TLoadStep& s) { return Count(s.Replies); });
  AddPerStep(f, report, "ntpprobe_load_loss_ratio", "Share of the step's requests not answered.",
             [](const TLoadStep& s) { return std::optional(s.LossPercent() / 100); });
  AddPerStep(f, report, "ntpprobe_load_late_replies", "Replies after their request's wait.",
             [](const TLoadStep& s) { return Count(s.Late); });
  TMetricFamily& kod = AddFamily(f, "ntpprobe_load_kod_replies", TMetricType::Gauge,
                                 "Kiss-o'-death replies of the step, by kiss code.");
  for (std::size_t i = 0; i < report.Steps.size(); ++i) {
    const TLoadStep& step = report.Steps[i];
    if (step.KissCodes.empty()) kod.Add(0, StepLabels(i, step));
    for (const auto& [code, replies] : step.KissCodes) {
      std::vector<TMetricLabel> labels = StepLabels(i, step);
      labels.push_back({"kiss_code", code});
      kod.Add(static_cast<double>(replies), std::move(labels));
    }
  }
  if (kod.Samples.empty()) f.pop_back();
  AddPerStep(f, report, "ntpprobe_load_invalid_replies",
             "Fresh replies that are no valid sample (LI 3, stratum 16, ...).",
             [](const TLoadStep& s) { return Count(s.Invalid); });
  AddPerStep(f, report, "ntpprobe_load_unmatched_replies",
             "Datagrams that answer no request sent, or one already answered.",
             [](const TLoadStep& s) { return Count(s.Unmatched); });
  AddDistribution(f, report, "ntpprobe_load_tx_rx", "the server's transmit - receive timestamp",
                  &TLoadStep::TxRx);
  AddDistribution(f, report, "ntpprobe_load_round_trip", "the client's receive - send time",
                  &TLoadStep::Rtt);

  const auto interleaved = [](std::uint64_t TLoadStep::*count) {
    return [count](const TLoadStep& s) -> std::optional<double> {
      if (!s.Interleaved) return std::nullopt;
      return static_cast<double>(s.*count);
    };
  };
  AddPerStep(f, report, "ntpprobe_load_interleaved_pairs",
             "Second requests of interleaved pairs that the step sent.",
             interleaved(&TLoadStep::Pairs));
  AddPerStep(f, report, "ntpprobe_load_interleaved_answered_pairs",
             "Pairs the server answered in interleaved mode.",
             interleaved(&TLoadStep::PairsInterleaved));
  AddDistribution(f, report, "ntpprobe_load_tx_error",
                  "the server's true transmit time - its transmit timestamp", &TLoadStep::TxError);
  return f;
}
