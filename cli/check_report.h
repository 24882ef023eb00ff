#pragma once
// ntpprobe-cli check as a monitoring plugin reports: the status that the thresholds give the
// run's figures (check_values.h), and the one output line (status, summary, performance data) in
// the conventions of the monitoring-plugins project.
#include <optional>
#include <string>

#include "check_values.h"
#include "reply_quality.h"
#include "threshold_range.h"

// Plugin exit codes; the status word of each is its name in capitals.
enum TCheckStatus : int { CheckOk = 0, CheckWarning = 1, CheckCritical = 2, CheckUnknown = 3 };

inline constexpr int DefaultWarnCertDays = 28;
inline constexpr int DefaultCritCertDays = 7;

struct TCheckThresholds {
  std::optional<TThresholdRange> WarnTxRx, CritTxRx;
  std::optional<TThresholdRange> WarnOffset, CritOffset;
  std::optional<TThresholdRange> WarnStale, CritStale;
  std::optional<TThresholdRange> WarnTxError, CritTxError;  // on the p99 of the TX error
  // An NTS server's certificate with fewer days left than these; asked with NTS only.
  int WarnCertDays = DefaultWarnCertDays;
  int CritCertDays = DefaultCritCertDays;
};

// CRITICAL when NTS failed; else UNKNOWN when too few pairs were answered interleaved, else
// CRITICAL when a critical range or the certificate's days alert, else WARNING when a warning
// range or they do, else OK.
TCheckStatus JudgeCheck(const TCheckValues& values, const TCheckThresholds& thresholds);

// What makes a check CRITICAL whatever its thresholds, for one server ("reference server",
// "test server"), as "test server HOST: no reply to 19 of 19 requests": calls whose request
// NTS did not send (its key exchanges used up); no fresh reply to any request sent; invalid
// replies, named by what they said ("LI 3, stratum 16 in 19 of 19 replies"); and where halfRule
// holds, stale and KoD replies to more than half of the calls, so fewer than half gave the run
// time. Empty when none applies.
std::string ServerProblems(const std::string& server, const std::string& host,
                           const TReplyCounts& counts, int storedCalls, bool halfRule);

const char* CheckStatusWord(TCheckStatus status);
// "NTPPROBE OK - test server HOST: TX-RX p99 41.7us, ... | tx_rx_median=...".
std::string CheckResultLine(TCheckStatus status, const std::string& serverHost,
                            const TCheckValues& values, const TCheckThresholds& thresholds);
// "NTPPROBE UNKNOWN - what", on one line of plain text.
std::string CheckProblemLine(TCheckStatus status, const std::string& what);
// "NTPPROBE CRITICAL - problems", with the performance data of the values when the run has
// any (calls with valid replies from both servers).
std::string CheckProblemLine(TCheckStatus status, const std::string& problems,
                             const std::optional<TCheckValues>& values,
                             const TCheckThresholds& thresholds);
