// ntpprobe-cli check: one run, judged by thresholds, reported as a monitoring plugin.
#include <algorithm>
#include <memory>

#include "check_report.h"
#include "commands.h"
#include "error_text.h"
#include "host_resolver.h"

namespace {

// Where a socket error came from. The reference's client connects (and asks for the version)
// before the test server's, so host-not-found names the first host that does not resolve;
// any other error could come from either server.
std::string ErrorPlace(const ESocketError& error, const TCheckOptions& options,
                       const THostResolver& resolver) {
  if (error.ErrorCode() == SocketErrorHostNotFound) {
    return ResolveHost(options.Reference, resolver) ? "test server " + options.Server
                                                    : "reference " + options.Reference;
  }
  return "reference " + options.Reference + ", test server " + options.Server;
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

int CheckCommand(const TCheckOptions& options, std::ostream& out, const THostResolver& resolver) {
  const TCheckThresholds thresholds{options.WarnTxRx,   options.CritTxRx,  options.WarnOffset,
                                    options.CritOffset, options.WarnStale, options.CritStale};
  TLineDiagnostics diagnostics;
  TTextVersionLabel refVersion;
  TTextVersionLabel testVersion;
  try {
    auto test = std::make_unique<TTimestampTest>(diagnostics, refVersion, testVersion, TextLocale{},
                                                 resolver);
    test->SetPorts(options.ReferencePort.value_or(options.Port),
                   options.ServerPort.value_or(options.Port));
    try {
      RunCalls(*test, options.Reference, options.Server, options.Calls);
    } catch (const ESocketError& e) {
      out << CheckProblemLine(CheckCritical, ErrorPlace(e, options, resolver) + ": " +
                                                 OneLine(ErrorBoxText(e.what())))
          << '\n';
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
