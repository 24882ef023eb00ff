// ntpprobe-cli check: one run, judged by thresholds, reported as a monitoring plugin; its
// metrics written to a file on request.
#include <memory>
#include <optional>

#include "check_report.h"
#include "commands.h"
#include "metrics_file.h"
#include "output_file.h"
#include "printable_text.h"
#include "server_pair_run.h"

namespace {

std::string CannotWrite(const std::string& path, const std::string& problem) {
  return "cannot write " + PrintableText(path) + ": " + problem;
}

}  // namespace

int CheckCommand(const TCheckOptions& options, std::ostream& out, const THostResolver& resolver) {
  const TCheckThresholds& thresholds = options.Thresholds;
  try {
    if (!options.MetricsPath.empty()) {
      if (const std::string problem = OutputFileProblem(options.MetricsPath); !problem.empty()) {
        out << CheckProblemLine(CheckUnknown, CannotWrite(options.MetricsPath, problem)) << '\n';
        return CheckUnknown;
      }
    }
    TServerPairRun run(options, resolver);
    run.Run();
    const std::unique_ptr<TRunResult> result = run.Result();
    // Written whatever the status, a failed run's too (probe success 0).
    if (!options.MetricsPath.empty()) {
      if (const std::string problem =
              WriteOutputFile(options.MetricsPath, MetricsFileText(*result));
          !problem.empty()) {
        out << CheckProblemLine(CheckUnknown, CannotWrite(options.MetricsPath, problem)) << '\n';
        return CheckUnknown;
      }
    }
    if (!run.Error.empty()) {
      out << CheckProblemLine(CheckCritical, run.Error) << '\n';
      return CheckCritical;
    }
    const TReplyQuality& quality = result->Quality;
    const int storedCalls = result->Calls - 1;
    const std::optional<TCheckValues> values = CheckValuesOf(*result);
    // The reference is always held to the half rule: the stale ranges judge the test server.
    const bool staleRanges = thresholds.WarnStale || thresholds.CritStale;
    std::string problems;
    const std::string reference = run.Test->Reference().HostAndNtpAddress();
    const std::string server = run.Test->Server().HostAndNtpAddress();
    for (const std::string& problem :
         {ServerProblems("reference server", reference, quality.Reference, storedCalls, true),
          ServerProblems("test server", server, quality.Server, storedCalls, !staleRanges)}) {
      if (!problem.empty()) problems += (problems.empty() ? "" : "; ") + problem;
    }
    if (problems.empty() && !values) {
      problems = "test server " + server + ": no call with valid replies from both servers";
    }
    if (!problems.empty()) {
      out << CheckProblemLine(CheckCritical, problems, values, thresholds) << '\n';
      return CheckCritical;
    }
    const TCheckStatus status = JudgeCheck(*values, thresholds);
    out << CheckResultLine(status, server, *values, thresholds) << '\n';
    return status;
  } catch (const std::exception& e) {
    out << CheckProblemLine(CheckUnknown, e.what()) << '\n';
    return CheckUnknown;
  }
}
