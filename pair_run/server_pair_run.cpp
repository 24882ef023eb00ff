#include "server_pair_run.h"

#include "error_text.h"
#include "socket_error.h"

namespace {

std::optional<TNtsLinkReport> NtsReportOf(const TNtsLink* nts) {
  if (!nts) return std::nullopt;
  return nts->Report();
}

}  // namespace

TServerPairRun::TServerPairRun(const TServerPairOptions& options, const THostResolver& resolver)
    : Options(options),
      Test(std::make_unique<TTimestampTest>(Diagnostics, RefVersion, TestVersion, TextLocale{},
                                            resolver)) {
  Test->SetPorts(options.ReferencePortOrDefault(), options.ServerPortOrDefault());
  if (options.Interleaved) Test->SetTestExchange(TExchangeKind::InterleavedPair);
  const TNtsLinkOptions nts{options.NtsKePort, options.NtsCaFile, resolver};
  if (options.NtsReference) Test->SetReferenceNts(nts);
  if (options.NtsServer) Test->SetTestNts(nts);
}

void TServerPairRun::Run(std::optional<TDeadline> deadline) {
  using std::chrono::steady_clock;
  const steady_clock::time_point start = steady_clock::now();
  Error.clear();
  try {
    Test->StartRun(Options.Reference, Options.Server);
    for (int call = 0; call < Options.Calls && !Test->RunComplete(); ++call) {
      if (deadline && steady_clock::now() >= *deadline) {
        Error = "the time ran out after " + std::to_string(call) + " of " +
                std::to_string(Options.Calls) + " calls";
        break;
      }
      Test->NextCall();
    }
  } catch (const ESocketError& e) {
    Error = ErrorLine(e);
  } catch (const std::runtime_error& e) {  // a failed NTS key exchange
    Error = e.what();
  }
  DurationSeconds = std::chrono::duration<double>(steady_clock::now() - start).count();
}

std::unique_ptr<TRunResult> TServerPairRun::Result() const {
  const TTimestampTest& test = *Test;
  // Built in place: the analysis's arrays are not copied.
  return std::unique_ptr<TRunResult>(new TRunResult{
      {Options.Reference, Options.ReferencePortOrDefault(), RefVersion.Text,
       NtsReportOf(test.ReferenceNts()), test.Reference().HostAndNtpAddress()},
      {Options.Server, Options.ServerPortOrDefault(), TestVersion.Text, NtsReportOf(test.TestNts()),
       test.Server().HostAndNtpAddress()},
      test.SampleIndex(),
      Diagnostics.Lines,
      test.Samples(),
      test.Analyse(),
      test.ExactValues(),
      test.ReplyQuality(),
      Options.Interleaved ? &test.InterleavedValues() : nullptr,
      Error,
      DurationSeconds,
  });
}
