#include "server_pair_run.h"

#include "error_text.h"
#include "socket_error.h"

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

std::optional<std::string> TServerPairRun::Run() {
  try {
    Test->Run(Options.Reference, Options.Server, Options.Calls);
  } catch (const ESocketError& e) {
    return ErrorLine(e);
  } catch (const std::runtime_error& e) {  // a failed NTS key exchange
    return e.what();
  }
  return std::nullopt;
}

bool TServerPairRun::AskedWithPairs() const {
  return Test->TestExchange() == TExchangeKind::InterleavedPair;
}
