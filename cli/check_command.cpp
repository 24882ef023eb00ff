// ntpprobe-cli check: one run, judged by thresholds, reported as a monitoring plugin.
#include "check_report.h"
#include "commands.h"
#include "error_text.h"
#include "server_pair_run.h"

int CheckCommand(const TCheckOptions& options, std::ostream& out, const THostResolver& resolver) {
  const TCheckThresholds thresholds{options.WarnTxRx,    options.CritTxRx,    options.WarnOffset,
                                    options.CritOffset,  options.WarnStale,   options.CritStale,
                                    options.WarnTxError, options.CritTxError, options.WarnCertDays,
                                    options.CritCertDays};
  try {
    TServerPairRun run(options, resolver);
    try {
      run.Run();
    } catch (const ESocketError& e) {
      out << CheckProblemLine(CheckCritical, ErrorLine(e)) << '\n';
      return CheckCritical;
    } catch (const std::runtime_error& e) {  // a failed NTS key exchange
      out << CheckProblemLine(CheckCritical, e.what()) << '\n';
      return CheckCritical;
    }
    TCheckValues values =
        CheckValuesOf(SummariseRun(run.Test->ExactValues()), run.Test->ReplyQuality().Server);
    if (options.Interleaved) values.Pairs = SummariseInterleaved(run.Test->InterleavedValues());
    if (const TNtsLink* nts = run.Test->TestNts()) values.Nts = nts->Report();
    const TCheckStatus status = JudgeCheck(values, thresholds);
    out << CheckResultLine(status, options.Server, values, thresholds) << '\n';
    return status;
  } catch (const std::exception& e) {
    out << CheckProblemLine(CheckUnknown, e.what()) << '\n';
    return CheckUnknown;
  }
}
