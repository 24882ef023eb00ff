#include "server_pair_run.h"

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

void TServerPairRun::Run() {
  Test->Run(Options.Reference, Options.Server, Options.Calls);
}
