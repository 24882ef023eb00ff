// ntpprobe-cli check: one run, judged by thresholds, reported as a monitoring plugin.
#include <memory>

#include "check_report.h"
#include "commands.h"
#include "error_text.h"

int CheckCommand(const TCheckOptions& options, std::ostream& out, const THostResolver& resolver) {
  const TCheckThresholds thresholds{options.WarnTxRx,   options.CritTxRx,  options.WarnOffset,
                                    options.CritOffset, options.WarnStale, options.CritStale};
  TRecordingDiagnostics diagnostics;
  TRecordingVersionLabel refVersion;
  TRecordingVersionLabel testVersion;
  try {
    auto test = std::make_unique<TTimestampTest>(diagnostics, refVersion, testVersion, TextLocale{},
                                                 resolver);
    test->SetPorts(options.ReferencePort.value_or(options.Port),
                   options.ServerPort.value_or(options.Port));
    try {
      RunCalls(*test, options.Reference, options.Server, options.Calls);
    } catch (const ESocketError& e) {
      out << CheckProblemLine(CheckCritical, ErrorLine(e)) << '\n';
      return CheckCritical;
    }
    const TCheckValues values =
        CheckValuesOf(SummariseRun(test->ExactValues()), test->ReplyQuality().Server);
    const TCheckStatus status = JudgeCheck(values, thresholds);
    out << CheckResultLine(status, options.Server, values, thresholds) << '\n';
    return status;
  } catch (const std::exception& e) {
    out << CheckProblemLine(CheckUnknown, e.what()) << '\n';
    return CheckUnknown;
  }
}
