#include "check_report.h"

#include <algorithm>
#include <cstdio>

#include "printable_text.h"

namespace {

std::string Decimal(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string RangeText(const std::optional<TThresholdRange>& range) {
  return range ? range->Text : "";
}

// 'label'=value[UOM];[warn];[crit];[min];[max]; labels here need no quotes.
std::string PerfData(const char* label, const std::string& value, const char* unit,
                     const std::optional<TThresholdRange>& warn,
                     const std::optional<TThresholdRange>& crit, const char* minimum,
                     const std::string& maximum = "") {
  return std::string(label) + "=" + value + unit + ";" + RangeText(warn) + ";" + RangeText(crit) +
         ";" + minimum + ";" + maximum;
}

bool Alerts(const std::optional<TThresholdRange>& range, double value) {
  return range && range->Alerts(value);
}

// One line of printable text with no '|', which would start the performance data.
std::string PluginText(const std::string& text) {
  std::string safe = PrintableText(text);
  std::replace(safe.begin(), safe.end(), '|', '/');
  return safe;
}

}  // namespace

TCheckStatus JudgeCheck(const TCheckValues& values, const TCheckThresholds& t) {
  if (values.NtsFailed()) return CheckCritical;
  if (values.TooFewInterleaved()) return CheckUnknown;
  const auto certDaysBelow = [&](int days) {
    return values.Nts && values.Nts->CertificateDaysLeft < days;
  };
  const double txRx = values.TxRxP99Us;
  const double offset = values.LargerOffsetUs();
  const double stale = values.StaleAndKissOfDeath();
  const auto txError = [&](const std::optional<TThresholdRange>& range) {
    return values.Pairs && Alerts(range, values.Pairs->TxErrorUs.P99);
  };
  if (Alerts(t.CritTxRx, txRx) || Alerts(t.CritOffset, offset) || Alerts(t.CritStale, stale) ||
      txError(t.CritTxError) || certDaysBelow(t.CritCertDays)) {
    return CheckCritical;
  }
  if (Alerts(t.WarnTxRx, txRx) || Alerts(t.WarnOffset, offset) || Alerts(t.WarnStale, stale) ||
      txError(t.WarnTxError) || certDaysBelow(t.WarnCertDays)) {
    return CheckWarning;
  }
  return CheckOk;
}

const char* CheckStatusWord(TCheckStatus status) {
  switch (status) {
    case CheckOk:
      return "OK";
    case CheckWarning:
      return "WARNING";
    case CheckCritical:
      return "CRITICAL";
    case CheckUnknown:
      break;
  }
  return "UNKNOWN";
}

std::string ServerProblems(const std::string& server, const std::string& host,
                           const TReplyCounts& counts, int storedCalls, bool halfRule) {
  const std::string of = " of " + std::to_string(storedCalls);
  std::string problems;
  const auto add = [&](const std::string& problem) {
    problems += (problems.empty() ? "" : ", ") + problem;
  };
  // Calls whose request NTS could not send (its key exchanges used up) asked nothing.
  const int sent = storedCalls - counts.NotSent;
  if (counts.NotSent > 0) {
    add(std::to_string(counts.NotSent) + of + " requests not sent (no NTS key exchange left)");
  }
  if (sent > 0 && counts.Stale >= sent) {
    add("no reply to " + std::to_string(counts.Stale) + " of " + std::to_string(sent) +
        " requests");
  } else {
    if (counts.Invalid > 0) {
      add(ListText(counts.InvalidReasons) + " in " + std::to_string(counts.Invalid) + of +
          " replies");
    }
    const int noTime = counts.Stale + counts.KissOfDeath;
    if (halfRule && 2 * noTime > storedCalls) {
      add("stale or KoD replies to " + std::to_string(noTime) + of + " requests" +
          KissCodeList(counts));
    }
  }
  return problems.empty() ? "" : server + " " + host + ": " + problems;
}

namespace {

// The interleaved pairs' performance data; "U" without a unit where no pair gave a value.
std::string PairsPerfData(const TInterleavedSummary& pairs, const TCheckThresholds& t) {
  const bool known = pairs.Answered > 0;
  const auto txError = [&](double value) { return known ? Decimal(value, 3) : "U"; };
  const char* unit = known ? "us" : "";
  return PerfData("tx_error_median", txError(pairs.TxErrorUs.Median), unit, {}, {}, "") + " " +
         PerfData("tx_error_p99", txError(pairs.TxErrorUs.P99), unit, t.WarnTxError, t.CritTxError,
                  "") +
         " " +
         PerfData("interleaved", std::to_string(pairs.Answered), "", {}, {}, "0",
                  std::to_string(pairs.Pairs));
}

// The NTS server's performance data: cert_days alerts below its thresholds ("N:").
std::string NtsPerfData(const TNtsLinkReport& nts, const TCheckThresholds& t) {
  const auto below = [](int days) { return ParseThresholdRange(std::to_string(days) + ":"); };
  return PerfData("nts_ke_ms", Decimal(nts.KeyExchangeMs, 3), "ms", {}, {}, "0") + " " +
         PerfData("cert_days", std::to_string(nts.CertificateDaysLeft), "", below(t.WarnCertDays),
                  below(t.CritCertDays), "") +
         " " + PerfData("auth_failures", std::to_string(nts.AuthFailures), "", {}, {}, "0") + " " +
         PerfData("not_sent", std::to_string(nts.NotSent), "", {}, {}, "0");
}

std::string PerfDataOf(const TCheckValues& v, const TCheckThresholds& t) {
  std::string perfData =
      PerfData("tx_rx_median", Decimal(v.TxRxMedianUs, 3), "us", {}, {}, "") + " " +
      PerfData("tx_rx_p99", Decimal(v.TxRxP99Us, 3), "us", t.WarnTxRx, t.CritTxRx, "") + " " +
      PerfData("rx_offset", Decimal(v.RxOffsetUs, 3), "us", t.WarnOffset, t.CritOffset, "") + " " +
      PerfData("tx_offset", Decimal(v.TxOffsetUs, 3), "us", t.WarnOffset, t.CritOffset, "") + " " +
      PerfData("stale", std::to_string(v.Stale), "", t.WarnStale, t.CritStale, "0") + " " +
      PerfData("kod", std::to_string(v.KissOfDeath), "", {}, {}, "0");
  if (v.Pairs) perfData.append(" ").append(PairsPerfData(*v.Pairs, t));
  if (v.Nts) perfData.append(" ").append(NtsPerfData(*v.Nts, t));
  return perfData;
}

}  // namespace

std::string CheckResultLine(TCheckStatus status, const std::string& serverHost,
                            const TCheckValues& v, const TCheckThresholds& t) {
  std::string summary = "test server " + serverHost + ": TX-RX p99 " + Decimal(v.TxRxP99Us, 1) +
                        "us, RX offset " + Decimal(v.RxOffsetUs, 1) + "us, TX offset " +
                        Decimal(v.TxOffsetUs, 1) + "us, stale " + std::to_string(v.Stale);
  if (v.KissOfDeath > 0) summary += ", KoD " + std::to_string(v.KissOfDeath);
  if (v.Pairs) {
    const TInterleavedSummary& pairs = *v.Pairs;
    const std::string answered =
        std::to_string(pairs.Answered) + " of " + std::to_string(pairs.Pairs) + " pairs";
    if (v.TooFewInterleaved()) {
      summary += ", answered in interleaved mode: only " + answered;
    } else {
      summary +=
          ", TX error p99 " + Decimal(pairs.TxErrorUs.P99, 1) + "us (" + answered + " interleaved)";
    }
  }
  if (v.Nts) {
    const TNtsLinkReport& nts = *v.Nts;
    summary +=
        ", NTS key exchange " + Decimal(nts.KeyExchangeMs, 1) + "ms, " +
        (nts.AuthenticReplies == 0
             ? std::string("no authenticated reply")
             : std::to_string(nts.AuthenticReplies) + " authenticated replies") +
        ", auth failures " + std::to_string(nts.AuthFailures) + ", certificate " +
        (nts.CertificateDaysLeft < 0 ? std::string("expired")
                                     : std::to_string(nts.CertificateDaysLeft) + " days left");
    if (nts.NotSent > 0) summary += ", not sent " + std::to_string(nts.NotSent);
  }
  return CheckProblemLine(status, summary) + " | " + PerfDataOf(v, t);
}

std::string CheckProblemLine(TCheckStatus status, const std::string& what) {
  return std::string("NTPPROBE ") + CheckStatusWord(status) + " - " + PluginText(what);
}

std::string CheckProblemLine(TCheckStatus status, const std::string& problems,
                             const std::optional<TCheckValues>& values,
                             const TCheckThresholds& thresholds) {
  const std::string line = CheckProblemLine(status, problems);
  return values ? line + " | " + PerfDataOf(*values, thresholds) : line;
}
