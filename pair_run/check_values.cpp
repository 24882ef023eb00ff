#include "check_values.h"

#include <algorithm>
#include <cmath>

double TCheckValues::LargerOffsetUs() const {
  return std::max(std::fabs(RxOffsetUs), std::fabs(TxOffsetUs));
}

bool TCheckValues::NtsFailed() const {
  return Nts && (Nts->AuthenticReplies == 0 || Nts->CertificateDaysLeft < 0);
}

TCheckValues CheckValuesOf(const TRunSummary& summary, const TReplyCounts& server) {
  return {summary.ServerDiffUs.Median,
          summary.ServerDiffUs.P99,
          summary.RXOffsetUs.Median,
          summary.TXOffsetUs.Median,
          server.Stale,
          server.KissOfDeath,
          std::nullopt,
          std::nullopt};
}

std::optional<TCheckValues> CheckValuesOf(const TRunResult& result) {
  const std::optional<TRunSummary> summary = SummariseRun(result.Exact);
  if (!summary) return std::nullopt;
  TCheckValues values = CheckValuesOf(*summary, result.Quality.Server);
  if (result.Interleaved) values.Pairs = SummariseInterleaved(*result.Interleaved);
  values.Nts = result.Server.Nts;
  return values;
}
