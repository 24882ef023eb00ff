// ntpprobe-cli check: one run, judged by thresholds, reported as a monitoring plugin.
#include <optional>

#include "check_report.h"
#include "commands.h"
#include "server_pair_run.h"

int CheckCommand(const TCheckOptions& options, std::ostream& out, const THostResolver& resolver) {
  const TCheckThresholds& thresholds = options.Thresholds;
  try {
    TServerPairRun run(options, resolver);
    if (const std::optional<std::string> failure = run.Run()) {
      out << CheckProblemLine(CheckCritical, *failure) << '\n';
      return CheckCritical;
    }
    const TReplyQuality& quality = run.Test->ReplyQuality();
    const int storedCalls = run.Test->SampleIndex() - 1;
    std::optional<TCheckValues> values;
    if (const auto summary = SummariseRun(run.Test->ExactValues())) {
      values = CheckValuesOf(*summary, quality.Server);
      if (run.AskedWithPairs()) values->Pairs = SummariseInterleaved(run.Test->InterleavedValues());
      if (const TNtsLink* nts = run.Test->TestNts()) values->Nts = nts->Report();
    }
    // The reference is always held to the half rule: the stale ranges judge the test server.
    const bool staleRanges = thresholds.WarnStale || thresholds.CritStale;
    std::string problems;
    for (const std::string& problem : {ServerProblems("reference server", options.Reference,
                                                      quality.Reference, storedCalls, true),
                                       ServerProblems("test server", options.Server, quality.Server,
                                                      storedCalls, !staleRanges)}) {
      if (!problem.empty()) problems += (problems.empty() ? "" : "; ") + problem;
    }
    if (problems.empty() && !values) {
      problems = "test server " + options.Server + ": no call with valid replies from both servers";
    }
    if (!problems.empty()) {
      out << CheckProblemLine(CheckCritical, problems, values, thresholds) << '\n';
      return CheckCritical;
    }
    const TCheckStatus status = JudgeCheck(*values, thresholds);
    out << CheckResultLine(status, options.Server, *values, thresholds) << '\n';
    return status;
  } catch (const std::exception& e) {
    out << CheckProblemLine(CheckUnknown, e.what()) << '\n';
    return CheckUnknown;
  }
}
