#include "plain_report.h"

#include <cstdio>
#include <string>

#include "printable_text.h"

namespace {

constexpr int ColumnWidth = 14;

// A value in its column, right-aligned after at least one blank: three decimals, or for a
// value too wide for that, the exponent form.
std::string Fixed(double value) {
  char text[64];
  if (std::snprintf(text, sizeof text, "%.3f", value) >= ColumnWidth) {
    std::snprintf(text, sizeof text, "%.6e", value);
  }
  const std::string digits = text;
  return std::string(ColumnWidth - digits.size(), ' ') + digits;
}

void WriteStatsRow(std::ostream& out, const char* name, const TSummaryStats& stats) {
  char label[32];
  std::snprintf(label, sizeof label, "  %-22s", name);
  out << label << Fixed(stats.Min) << Fixed(stats.Median) << Fixed(stats.P99) << Fixed(stats.Max)
      << '\n';
}

constexpr const char* StatsHeader =
    "                                   min        median           p99           max\n";

void WriteInterleavedBlock(const TInterleavedSummary& pairs, std::ostream& out) {
  if (pairs.Answered == 0) {
    out << InterleavedFallbackLine(pairs) << '\n';
    return;
  }
  out << "Transmit timestamp error (interleaved - basic), µs, over " << pairs.Answered << " of "
      << pairs.Pairs << " pairs answered interleaved:\n"
      << StatsHeader;
  WriteStatsRow(out, "TX error", pairs.TxErrorUs);
  WriteStatsRow(out, "server true TX - RX", pairs.TrueTxRxUs);
}

// The statistics table of the exact values, over the stored calls whose replies from both
// servers were valid; one line instead when there were none.
void WriteExactValues(const TRunResult& result, std::ostream& out) {
  const std::optional<TRunSummary> summary = SummariseRun(result.Exact);
  if (!summary) {
    out << "Exact values: no paired replies (no stored call had valid replies from both "
           "servers)\n";
    return;
  }
  const int stored = result.Calls - 1;
  const int paired = result.Exact.StoredSlots();
  out << "Exact values (full timestamp and clock resolution), µs, over ";
  if (paired == stored) {
    out << stored << " stored calls:\n";
  } else {
    out << paired << " of " << stored
        << " stored calls (those with valid replies from both servers):\n";
  }
  out << StatsHeader;
  WriteStatsRow(out, "server TX - RX", summary->ServerDiffUs);
  WriteStatsRow(out, "client receive - send", summary->ClientDiffUs);
  WriteStatsRow(out, "RX offset", summary->RXOffsetUs);
  WriteStatsRow(out, "TX offset", summary->TXOffsetUs);
  WriteStatsRow(out, "path delay", summary->PathDelayUs);
}

std::string OneDecimal(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

void WriteNtsBlock(const char* role, const TServerInfo& server, std::ostream& out) {
  if (!server.Nts) return;
  const TNtsLinkReport& nts = *server.Nts;
  out << "NTS " << role << ' ' << PrintableText(server.Host) << ": key exchange "
      << OneDecimal(nts.KeyExchangeMs) << " ms, NTP to " << PrintableText(nts.NtpHost) << " port "
      << nts.NtpPort << ", AEAD " << nts.Aead << '\n';
  out << "  cookies received " << nts.CookiesReceived << ", used " << nts.CookiesUsed
      << "; authenticated replies " << nts.AuthenticReplies << ", auth failures "
      << nts.AuthFailures << ", NTS NAKs " << nts.NtsNaks << ", re-keys " << nts.ReKeys
      << ", not sent " << nts.NotSent << '\n';
  out << "  certificate " << PrintableText(nts.CertificateSubject) << ", issuer "
      << PrintableText(nts.CertificateIssuer) << ", not after " << nts.CertificateNotAfter << " ("
      << nts.CertificateDaysLeft << " days left)\n";
}

}  // namespace

std::string InterleavedFallbackLine(const TInterleavedSummary& pairs) {
  return "The test server did not answer in interleaved mode (0 of " + std::to_string(pairs.Pairs) +
         " pairs)";
}

void WritePlainReport(const TRunResult& result, std::ostream& out) {
  out << "Reference server " << PrintableText(result.Reference.HostAsked)
      << " version: " << PrintableText(result.Reference.Version) << '\n';
  out << "Test server " << PrintableText(result.Server.HostAsked)
      << " version: " << PrintableText(result.Server.Version) << '\n';
  out << '\n';
  for (const std::string& line : result.QuickCheck) out << line << '\n';
  out << '\n';

  const TRunAnalysis& r = result.Analysis;
  out << "ServerScale " << r.ServerScale << " µs, ClientScale " << r.ClientScale << " µs\n";
  WriteExactValues(result, out);
  if (result.Interleaved) WriteInterleavedBlock(SummariseInterleaved(*result.Interleaved), out);

  const TReplyQuality& q = result.Quality;
  out << "Stale replies: reference " << q.Reference.Stale << ", server " << q.Server.Stale << '\n';
  if (q.Reference.KissOfDeath > 0 || q.Server.KissOfDeath > 0) {
    out << "KoD replies: reference " << q.Reference.KissOfDeath << KissCodeList(q.Reference)
        << ", server " << q.Server.KissOfDeath << KissCodeList(q.Server) << '\n';
  }
  if (q.Reference.Invalid > 0 || q.Server.Invalid > 0) {
    out << "Invalid replies: reference " << q.Reference.Invalid << InvalidReasonList(q.Reference)
        << ", server " << q.Server.Invalid << InvalidReasonList(q.Server) << '\n';
  }
  WriteNtsBlock("reference server", result.Reference, out);
  WriteNtsBlock("test server", result.Server, out);
}
