// ntpprobe-cli run: one run, reported as text or JSON, with the samples as CSV and the charts
// as PNG on request.
#include <iostream>
#include <memory>

#include "commands.h"
#include "csv_report.h"
#include "error_text.h"
#include "json_report.h"
#include "plain_report.h"
#include "png_charts.h"
#include "progress_bar.h"
#include "run_result.h"
#include "server_pair_run.h"

namespace {

std::optional<TNtsLinkReport> NtsReportOf(const TNtsLink* nts) {
  if (!nts) return std::nullopt;
  return nts->Report();
}

// Runs the test; returns true, or reports the socket error and returns false.
bool TakeRun(TServerPairRun& run, const TRunOptions& options, std::ostream& err) {
  std::optional<TProgressBar> bar;
  if (ShouldShowProgress(options.Quiet)) {
    bar.emplace(err, options.Calls);
    run.Test->OnProgress = [&bar](int callsDone) { bar->Update(callsDone); };
  }
  try {
    run.Run();
  } catch (const ESocketError& e) {
    if (bar) bar->Finish();
    err << ErrorMessagePrefix << ErrorLine(e) << '\n';
    return false;
  } catch (const std::runtime_error& e) {  // a failed NTS key exchange
    if (bar) bar->Finish();
    err << ErrorMessagePrefix << e.what() << '\n';
    return false;
  }
  if (bar) bar->Finish();
  return true;
}

}  // namespace

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const THostResolver& resolver) {
  TServerPairRun run(options, resolver);
  if (!TakeRun(run, options, err)) return ExitRuntimeError;
  const TTimestampTest& test = *run.Test;
  const auto result = std::make_unique<TRunResult>(TRunResult{
      {options.Reference, options.ReferencePortOrDefault(), run.RefVersion.Text,
       NtsReportOf(test.ReferenceNts())},
      {options.Server, options.ServerPortOrDefault(), run.TestVersion.Text,
       NtsReportOf(test.TestNts())},
      test.SampleIndex(),
      run.Diagnostics.Lines,
      test.Samples(),
      test.Analyse(),
      test.ExactValues(),
      test.ReplyQuality(),
      options.Interleaved ? &test.InterleavedValues() : nullptr,
  });

  if (options.Json) {
    WriteJsonReport(*result, out);
  } else {
    WritePlainReport(*result, out);
  }
  out.flush();

  int exitCode = ExitSuccess;
  std::string error;
  if (!options.CsvPath.empty() && !(error = WriteCsvFile(*result, options.CsvPath)).empty()) {
    err << error << '\n';
    exitCode = ExitRuntimeError;
  }
  if (!options.PngPath.empty() && !(error = WriteChartsPng(test, options.PngPath)).empty()) {
    err << error << '\n';
    exitCode = ExitRuntimeError;
  }
  return exitCode;
}
