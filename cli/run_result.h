#pragma once
// Everything one run of the timestamp test yields for the command line's reports: the
// servers, the quick check, the sample store, its analysis, the exact values and the reply
// checks, and the summary taken from the exact values.
#include <string>
#include <vector>

#include "exact_values.h"
#include "reply_quality.h"
#include "run_analysis.h"
#include "summary_stats.h"

struct TServerInfo {
  std::string Host;
  int Port = 0;
  std::string Version;
};

struct TRunSummary {
  TSummaryStats ServerDiffUs;
  TSummaryStats ClientDiffUs;
  TSummaryStats RXOffsetUs;
  TSummaryStats TXOffsetUs;
};

struct TRunResult {
  TServerInfo Reference;
  TServerInfo Server;
  int Calls = 0;
  std::vector<std::string> QuickCheck;
  TSampleArray SendTimes{};
  TSampleArray ReceiveTimes{};
  TSampleArray RefMidTimes{};
  TSampleArray ServerRXTimes{};
  TSampleArray ServerTXTimes{};
  TRunAnalysis Analysis{};
  TExactValues Exact;
  TReplyQuality Quality;
};

// Statistics of the exact values over the stored slots, in microseconds.
TRunSummary SummariseRun(const TExactValues& exact);
