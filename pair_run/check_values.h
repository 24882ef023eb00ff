#pragma once
// The figures of a run that check judges and the exporter reports, computed once: the test
// server's exact TX - RX, its offsets from the reference, its stale and kiss-o'-death replies,
// and (when asked) its interleaved pairs and NTS. Durations are in microseconds.
#include <optional>

#include "interleaved_values.h"
#include "nts_link.h"
#include "reply_quality.h"
#include "run_result.h"
#include "summary_stats.h"

struct TCheckValues {
  double TxRxMedianUs = 0;  // the test server's exact TX - RX
  double TxRxP99Us = 0;
  double RxOffsetUs = 0;  // medians of the exact offsets from the reference mid time
  double TxOffsetUs = 0;
  int Stale = 0;  // the test server's stale replies
  int KissOfDeath = 0;
  std::optional<TInterleavedSummary> Pairs;  // with --interleaved only
  std::optional<TNtsLinkReport> Nts;         // with --nts only

  // What the offset thresholds judge: the larger magnitude of the two median offsets.
  double LargerOffsetUs() const;
  // What the stale thresholds judge: replies that gave the run no fresh time.
  int StaleAndKissOfDeath() const { return Stale + KissOfDeath; }
  // Asked with pairs, and fewer than half of them were answered interleaved: the server's
  // transmit error is not known, whatever the other figures say.
  bool TooFewInterleaved() const { return Pairs && 2 * Pairs->Answered < Pairs->Pairs; }
  // Asked with NTS, and no reply was authenticated, or the certificate has expired.
  bool NtsFailed() const;
};

TCheckValues CheckValuesOf(const TRunSummary& summary, const TReplyCounts& server);
// The figures of the run; none when it has no paired call (nothing to take them from).
std::optional<TCheckValues> CheckValuesOf(const TRunResult& result);
