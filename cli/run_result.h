#pragma once
// Everything one run of the timestamp test yields for the command line's reports: the
// servers, the quick check, and the run's sample store, analysis, exact values, reply checks
// and (asked with interleaved pairs) the pairs' values as the core keeps them.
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
  std::string Version;
  std::optional<TNtsLinkReport> Nts;  // a server asked with NTS only
  // Host, and where NTP went when NTS sent it elsewhere (TRunServer::HostAndNtpAddress).
  std::string HostAsked;
};

struct TRunResult {
  TServerInfo Reference;
  TServerInfo Server;
  int Calls = 0;
  std::vector<std::string> QuickCheck;
  TSampleView Samples;
  TRunAnalysis Analysis;
  const TExactValues& Exact;
  const TReplyQuality& Quality;
  const TInterleavedValues* Interleaved = nullptr;  // none for a plain run
};
