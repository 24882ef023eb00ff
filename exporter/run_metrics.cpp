#include "run_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "check_values.h"

namespace {

constexpr double UsPerSecond = 1e6;

// NTP's short format (16.16 fixed point seconds), as root delay and dispersion carry it.
double ShortFormatSeconds(const std::array<std::uint8_t, 4>& bytes) {
  const std::uint32_t raw = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                            (std::uint32_t{bytes[2]} << 8) | bytes[3];
  return raw / 65536.0;
}

// The reference ID as text: a source's or kiss code's letters at stratum 0 and 1, an IPv4
// address (or the hash of an IPv6 one, written the same way) above.
std::string ReferenceIdText(const TNTPPacket& reply) {
  const auto& id = reply.ReferenceIdentifier;
  if (reply.Stratum <= 1) {
    std::string text;
    for (const std::uint8_t byte : id) {
      if (byte == 0) break;
      text += static_cast<char>(byte);
    }
    return text;
  }
  return std::to_string(id[0]) + '.' + std::to_string(id[1]) + '.' + std::to_string(id[2]) + '.' +
         std::to_string(id[3]);
}

TMetricLabel ServerLabel(const char* server) {
  return {"server", server};
}

// The figures of one server's replies: stale, kiss-o'-death, invalid, and the header of its
// last valid reply.
void AddReplyFigures(TMetricFamilies& f, const char* server, const TServerInfo& info,
                     const TReplyCounts& counts) {
  AddFamily(f, "ntpprobe_stale_replies", TMetricType::Gauge,
            "Requests of the run that got no fresh reply in time (stale replies).")
      .Add(counts.Stale, {ServerLabel(server)});
  AddFamily(f, "ntpprobe_not_sent_requests", TMetricType::Gauge,
            "Calls whose request was not sent: NTS without a cookie once the run's key exchanges "
            "were used up.")
      .Add(info.Nts ? info.Nts->NotSent : 0, {ServerLabel(server)});
  TMetricFamily& kod = AddFamily(f, "ntpprobe_kod_replies", TMetricType::Gauge,
                                 "Kiss-o'-death replies of the run, by kiss code.");
  if (counts.KissOfDeathByCode.empty()) kod.Add(0, {ServerLabel(server)});
  for (const auto& [code, replies] : counts.KissOfDeathByCode) {
    kod.Add(replies, {ServerLabel(server), {"kiss_code", code}});
  }
  TMetricFamily& invalid =
      AddFamily(f, "ntpprobe_invalid_replies", TMetricType::Gauge,
                "Invalid replies of the run, by reason (a reply may have several).");
  if (counts.InvalidByReason.empty()) invalid.Add(0, {ServerLabel(server)});
  for (const auto& [reason, replies] : counts.InvalidByReason) {
    invalid.Add(replies, {ServerLabel(server), {"reason", reason}});
  }

  std::string referenceId;
  if (const std::optional<TNTPPacket>& reply = counts.LastValid) {
    const std::vector<TMetricLabel> labels{ServerLabel(server)};
    AddFamily(f, "ntpprobe_server_stratum", TMetricType::Gauge,
              "Stratum of the server's last valid reply.")
        .Add(reply->Stratum, labels);
    AddFamily(f, "ntpprobe_server_leap", TMetricType::Gauge,
              "Leap indicator of the server's last valid reply (3: unsynchronised).")
        .Add(reply->LiVnMode >> 6, labels);
    AddFamily(f, "ntpprobe_server_precision_seconds", TMetricType::Gauge,
              "Precision of the server's clock from its last valid reply.")
        .Add(std::ldexp(1.0, reply->Precision), labels);
    AddFamily(f, "ntpprobe_server_root_delay_seconds", TMetricType::Gauge,
              "Root delay of the server's last valid reply.")
        .Add(ShortFormatSeconds(reply->RootDelay), labels);
    AddFamily(f, "ntpprobe_server_root_dispersion_seconds", TMetricType::Gauge,
              "Root dispersion of the server's last valid reply.")
        .Add(ShortFormatSeconds(reply->RootDispersion), labels);
    referenceId = ReferenceIdText(*reply);
  }
  AddFamily(f, "ntpprobe_server", TMetricType::Info,
            "The server as asked (host, port), its version text and the reference ID of its "
            "last valid reply.")
      .Add(1, {ServerLabel(server),
               {"host", info.Host},
               {"port", std::to_string(info.Port)},
               {"version", info.Version},
               {"refid", referenceId}});
}

void AddNtsFigures(TMetricFamilies& f, const char* server, const TNtsLinkReport& nts) {
  const std::vector<TMetricLabel> labels{ServerLabel(server)};
  const auto gauge = [&](const char* name, const char* help, double value) {
    AddFamily(f, name, TMetricType::Gauge, help).Add(value, labels);
  };
  // Not tried at all (the run ended before, e.g. at the other server's key exchange): nothing.
  if (!nts.KeyExchangeDone && nts.KeyExchangeFailure.empty()) return;
  gauge("ntpprobe_nts_ke_success", "Whether the run's first NTS key exchange succeeded.",
        nts.KeyExchangeDone ? 1 : 0);
  if (!nts.KeyExchangeDone) {
    AddFamily(f, "ntpprobe_nts_ke_failure", TMetricType::Gauge,
              "A failed NTS key exchange, with its cause.")
        .Add(1, {ServerLabel(server), {"cause", nts.KeyExchangeFailure}});
    return;
  }
  gauge("ntpprobe_nts_ke_duration_seconds",
        "Duration of the run's first NTS key exchange, connection included.",
        nts.KeyExchangeMs / 1000);
  gauge("ntpprobe_nts_cookies_received", "NTS cookies received in authentic replies.",
        nts.CookiesReceived);
  gauge("ntpprobe_nts_cookies_used", "NTS cookies used, one per request sealed.", nts.CookiesUsed);
  gauge("ntpprobe_nts_authentic_replies", "Authentic NTS replies.", nts.AuthenticReplies);
  gauge("ntpprobe_nts_auth_failures", "Datagrams dropped as not authentic or not for the request.",
        nts.AuthFailures);
  gauge("ntpprobe_nts_naks", "NTS NAK kiss-o'-death replies.", nts.NtsNaks);
  gauge("ntpprobe_nts_rekeys", "NTS key exchanges after the run's first.", nts.ReKeys);
  gauge("ntpprobe_nts_cert_expiry_timestamp_seconds",
        "Expiry (notAfter) of the NTS key exchange server's certificate, in Unix seconds "
        "(days left: (this - time()) / 86400).",
        static_cast<double>(nts.CertificateNotAfterUnix));
  AddFamily(f, "ntpprobe_nts", TMetricType::Info,
            "The NTS key exchange's outcome: where NTP went, the AEAD algorithm (IANA number) "
            "and the certificate's subject and issuer.")
      .Add(1, {ServerLabel(server),
               {"ntp_host", nts.NtpHost},
               {"ntp_port", std::to_string(nts.NtpPort)},
               {"aead", std::to_string(nts.Aead)},
               {"cert_subject", nts.CertificateSubject},
               {"cert_issuer", nts.CertificateIssuer}});
}

// Median and p99 of a series, in seconds.
void AddMedianAndP99(TMetricFamilies& f, const std::string& name, const std::string& what,
                     const TSummaryStats& statsUs) {
  AddFamily(f, name + "_median_seconds", TMetricType::Gauge, "Median of " + what + ".")
      .Add(statsUs.Median / UsPerSecond);
  AddFamily(f, name + "_p99_seconds", TMetricType::Gauge, "99th percentile of " + what + ".")
      .Add(statsUs.P99 / UsPerSecond);
}

}  // namespace

bool ProbeSucceeded(const TRunResult& result) {
  return result.Error.empty() && result.PairedCalls() > 0;
}

TMetricFamilies FailedProbeMetrics(double durationSeconds) {
  TMetricFamilies f;
  AddFamily(f, "ntpprobe_probe_success", TMetricType::Gauge,
            "Whether the probe ran through with at least one call answered validly by both "
            "servers.")
      .Add(0);
  AddFamily(f, "ntpprobe_probe_duration_seconds", TMetricType::Gauge,
            "How long the probe took, key exchanges included.")
      .Add(durationSeconds);
  return f;
}

TMetricFamilies RunMetrics(const TRunResult& result) {
  TMetricFamilies f = FailedProbeMetrics(result.DurationSeconds);
  f.front().Samples.front().Value = ProbeSucceeded(result) ? 1 : 0;
  AddFamily(f, "ntpprobe_calls", TMetricType::Gauge,
            "Calls made to each server, the warm-up call included.")
      .Add(result.Calls);
  AddFamily(f, "ntpprobe_paired_calls", TMetricType::Gauge,
            "Calls with valid replies from both servers: those the figures are taken from.")
      .Add(result.PairedCalls());

  if (const std::optional<TRunSummary> summary = SummariseRun(result.Exact)) {
    AddMedianAndP99(f, "ntpprobe_tx_rx", "the test server's transmit - receive timestamp",
                    summary->ServerDiffUs);
    AddMedianAndP99(f, "ntpprobe_round_trip", "the client's receive - send time of a call",
                    summary->ClientDiffUs);
    AddMedianAndP99(f, "ntpprobe_rx_offset",
                    "the test server's receive timestamp - the reference's mid time",
                    summary->RXOffsetUs);
    AddMedianAndP99(f, "ntpprobe_tx_offset",
                    "the test server's transmit timestamp - the reference's mid time",
                    summary->TXOffsetUs);
  }
  if (result.Interleaved) {
    const TInterleavedSummary pairs = SummariseInterleaved(*result.Interleaved);
    AddFamily(f, "ntpprobe_interleaved_pairs", TMetricType::Gauge,
              "Calls that asked the test server with an interleaved pair.")
        .Add(pairs.Pairs);
    AddFamily(f, "ntpprobe_interleaved_answered_pairs", TMetricType::Gauge,
              "Interleaved pairs that the test server answered in interleaved mode.")
        .Add(pairs.Answered);
    if (pairs.Answered > 0) {
      AddMedianAndP99(f, "ntpprobe_tx_error",
                      "the test server's true transmit time - its transmit timestamp",
                      pairs.TxErrorUs);
    }
  }

  TMetricFamilies perServer;
  AddReplyFigures(perServer, "test", result.Server, result.Quality.Server);
  AddReplyFigures(perServer, "reference", result.Reference, result.Quality.Reference);
  if (result.Server.Nts) AddNtsFigures(perServer, "test", *result.Server.Nts);
  if (result.Reference.Nts) AddNtsFigures(perServer, "reference", *result.Reference.Nts);
  // One family per name: the second server's samples join the first's family.
  for (TMetricFamily& family : perServer) {
    auto same = std::find_if(f.begin(), f.end(),
                             [&](const TMetricFamily& other) { return other.Name == family.Name; });
    if (same == f.end()) {
      f.push_back(std::move(family));
    } else {
      for (TMetricSample& sample : family.Samples) same->Samples.push_back(std::move(sample));
    }
  }
  return f;
}
