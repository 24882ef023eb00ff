#include "server_pair_run.h"

TServerPairRun::TServerPairRun(const TServerPairOptions& options, const THostResolver& resolver)
    : Options(options),
      Test(std::make_unique<TTimestampTest>(Diagnostics, RefVersion, TestVersion, TextLocale{},
                                            resolver)) {
  Test->SetPorts(options.ReferencePortOrDefault(), options.ServerPortOrDefault());
  if (options.Interleaved) Test->SetTestExchange(TExchangeKind::InterleavedPair);
}

void TServerPairRun::Run() {
  Test->Run(Options.Reference, Options.Server, Options.Calls);
}
