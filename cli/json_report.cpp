#include "json_report.h"

#include <nlohmann/json.hpp>

using TJson = nlohmann::ordered_json;

namespace {

TJson NtsJson(const TNtsLinkReport& nts) {
  return {{"ke_ms", nts.KeyExchangeMs},
          {"ntp_host", nts.NtpHost},
          {"ntp_port", nts.NtpPort},
          {"aead", nts.Aead},
          {"cookies_received", nts.CookiesReceived},
          {"cookies_used", nts.CookiesUsed},
          {"rekeys", nts.ReKeys},
          {"auth_failures", nts.AuthFailures},
          {"nts_naks", nts.NtsNaks},
          {"authentic_replies", nts.AuthenticReplies},
          {"not_sent", nts.NotSent},
          {"certificate",
           {{"subject", nts.CertificateSubject},
            {"issuer", nts.CertificateIssuer},
            {"not_after", nts.CertificateNotAfter},
            {"days_left", nts.CertificateDaysLeft}}}};
}

TJson ServerJson(const TServerInfo& server) {
  TJson json = {{"host", server.Host}, {"port", server.Port}, {"version", server.Version}};
  if (server.Nts) json["nts"] = NtsJson(*server.Nts);
  return json;
}

template <typename TArray>
TJson ArrayJson(const TArray& values) {
  return TJson(std::vector<typename TArray::value_type>(values.begin(), values.end()));
}

// Slots that no call stored (slot 0) are null.
TJson ExactJson(const TExactValues& exact, const TExactValues::TNsArray& values) {
  TJson array = TJson::array();
  for (int i = 0; i < SampleCount; ++i) {
    array.push_back(exact.Stored[i] ? TJson(values[i]) : TJson(nullptr));
  }
  return array;
}

TJson StatsJson(const TSummaryStats& stats) {
  return {{"min", stats.Min}, {"median", stats.Median}, {"p99", stats.P99}, {"max", stats.Max}};
}

// Pairs that were not answered interleaved (and slot 0) are null.
TJson AnsweredJson(const TInterleavedValues& pairs) {
  TJson array = TJson::array();
  for (int i = 0; i < SampleCount; ++i) {
    array.push_back(pairs.Answered[i] ? TJson(pairs.TxErrorNs[i]) : TJson(nullptr));
  }
  return array;
}

// No figures (null) when no pair was answered interleaved.
TJson InterleavedJson(const TInterleavedSummary& pairs) {
  const bool any = pairs.Answered > 0;
  return {{"pairs", pairs.Pairs},
          {"answered", pairs.Answered},
          {"tx_error", any ? StatsJson(pairs.TxErrorUs) : TJson(nullptr)},
          {"tx_rx_true", any ? StatsJson(pairs.TrueTxRxUs) : TJson(nullptr)}};
}

// Where a server's client times came from; null when no call was paired.
TJson StampsJson(const TStampTally& tally) {
  const std::optional<TClientStamps> stamps = tally.Stamps();
  if (!stamps) return nullptr;
  switch (*stamps) {
    case TClientStamps::Kernel:
      return "kernel";
    case TClientStamps::User:
      return "user";
    case TClientStamps::Mixed:
      break;
  }
  return "mixed";
}

// Each statistic null when no call was paired.
TJson SummaryJson(const TExactValues& exact) {
  const std::optional<TRunSummary> summary = SummariseRun(exact);
  const auto stats = [&](TSummaryStats TRunSummary::*field) {
    return summary ? StatsJson((*summary).*field) : TJson(nullptr);
  };
  return {{"values", "exact"},
          {"paired_calls", exact.StoredSlots()},
          {"server_diff_us", stats(&TRunSummary::ServerDiffUs)},
          {"client_diff_us", stats(&TRunSummary::ClientDiffUs)},
          {"rx_offset_us", stats(&TRunSummary::RXOffsetUs)},
          {"tx_offset_us", stats(&TRunSummary::TXOffsetUs)},
          {"path_delay_us", stats(&TRunSummary::PathDelayUs)},
          {"client_stamps",
           {{"reference", StampsJson(exact.ReferenceStamps)},
            {"server", StampsJson(exact.ServerStamps)}}}};
}

TJson PerServer(const TReplyQuality& quality, auto field) {
  return {{"reference", field(quality.Reference)}, {"server", field(quality.Server)}};
}

}  // namespace

void WriteJsonReport(const TRunResult& result, std::ostream& out) {
  const TRunAnalysis& r = result.Analysis;
  const TReplyQuality& q = result.Quality;

  TJson json;
  json["reference"] = ServerJson(result.Reference);
  json["server"] = ServerJson(result.Server);
  json["calls"] = result.Calls;
  json["quick_check"] = result.QuickCheck;
  json["samples"] = {{"send_us", ArrayJson(result.Samples.SendTimes)},
                     {"receive_us", ArrayJson(result.Samples.ReceiveTimes)},
                     {"ref_mid_us", ArrayJson(result.Samples.RefMidTimes)},
                     {"server_rx_us", ArrayJson(result.Samples.ServerRXTimes)},
                     {"server_tx_us", ArrayJson(result.Samples.ServerTXTimes)}};
  if (result.Interleaved) json["samples"]["tx_error_ns"] = AnsweredJson(*result.Interleaved);
  json["analysis"] = {{"server_diffs", ArrayJson(r.ServerDiffs)},
                      {"client_diffs", ArrayJson(r.ClientDiffs)},
                      {"server_max", r.ServerMax},
                      {"client_max", r.ClientMax},
                      {"server_scale", r.ServerScale},
                      {"client_scale", r.ClientScale},
                      {"server_counts", ArrayJson(r.ServerCounts)},
                      {"client_counts", ArrayJson(r.ClientCounts)},
                      {"rx_offsets", ArrayJson(r.RXOffsets)},
                      {"tx_offsets", ArrayJson(r.TXOffsets)}};
  json["summary"] = SummaryJson(result.Exact);
  json["stale_replies"] = PerServer(q, [](const TReplyCounts& c) { return c.Stale; });
  json["kod_replies"] = PerServer(q, [](const TReplyCounts& c) { return c.KissOfDeath; });
  json["kiss_codes"] = PerServer(q, [](const TReplyCounts& c) { return TJson(c.KissCodes); });
  json["invalid_replies"] = PerServer(q, [](const TReplyCounts& c) { return c.Invalid; });
  json["invalid_reasons"] =
      PerServer(q, [](const TReplyCounts& c) { return TJson(c.InvalidReasons); });
  json["exact"] = {{"server_diff_ns", ExactJson(result.Exact, result.Exact.ServerDiffNs)},
                   {"rx_offset_ns", ExactJson(result.Exact, result.Exact.RXOffsetNs)},
                   {"tx_offset_ns", ExactJson(result.Exact, result.Exact.TXOffsetNs)},
                   {"client_diff_ns", ExactJson(result.Exact, result.Exact.ClientDiffNs)},
                   {"path_delay_ns", ExactJson(result.Exact, result.Exact.PathDelayNs)}};
  if (result.Interleaved) {
    json["interleaved"] = InterleavedJson(SummariseInterleaved(*result.Interleaved));
  }

  out << json.dump(-1, ' ', false, TJson::error_handler_t::replace) << '\n';
}
