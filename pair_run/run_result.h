#pragma once
// Everything one run of the timestamp test yields for the reports and the metrics: the
// servers, the quick check, and the run's sample store, analysis, exact values, reply checks
// and (asked with interleaved pairs) the pairs' values as the core keeps them; and, for a run
// that ended early, why.
#include <optional>
#include <string>
#include <vector>

#include "exact_values.h"
#include "interleaved_values.h"
#include "nts_link.h"
#include "reply_quality.h"
#include "run_analysis.h"
#include "summary_stats.h"

struct TServerInfo {
  std::string Host;
  int Port = 0;
  std::string Version;                // the mode-6 version text as the server sent it
  std::optional<TNtsLinkReport> Nts;  // a server asked with NTS only
  // Host, and where NTP went when NTS sent it elsewhere (TRunServer::HostAndNtpAddress).
  std::string HostAsked;
};

struct TRunResult {
  TServerInfo Reference;
  TServerInfo Server;
  int Calls = 0;  // calls made, the warm-up included
  std::vector<std::string> QuickCheck;
  TSampleView Samples;
  TRunAnalysis Analysis;
  const TExactValues& Exact;
  const TReplyQuality& Quality;
  const TInterleavedValues* Interleaved = nullptr;  // none for a plain run
  std::string Error;           // why the run ended early (one line); empty when it did not
  double DurationSeconds = 0;  // key exchanges included

  // Calls whose replies from both servers were valid samples: those with exact values.
  int PairedCalls() const { return Exact.StoredSlots(); }
};
