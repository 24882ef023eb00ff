// ntpprobe-cli run: one run, reported as text or JSON, with the samples as CSV and the charts
// as PNG on request. The output files are checked before the first request and written,
// whole or not at all, before the report.
#include <iostream>
#include <memory>

#include "commands.h"
#include "csv_report.h"
#include "json_report.h"
#include "metrics_file.h"
#include "output_files.h"
#include "plain_report.h"
#include "png_charts.h"
#include "progress_bar.h"
#include "run_result.h"
#include "server_pair_run.h"

namespace {

// Runs the test; returns true, or reports the error that ended it and returns false.
bool TakeRun(TServerPairRun& run, const TRunOptions& options, std::ostream& err) {
  std::optional<TProgressBar> bar;
  if (ShouldShowProgress(options.Quiet)) {
    bar.emplace(err, options.Calls);
    run.Test->OnProgress = [&bar](int callsDone) { bar->Update(callsDone); };
  }
  run.Run();
  if (bar) bar->Finish();
  if (!run.Error.empty()) {
    err << ErrorMessagePrefix << run.Error << '\n';
    return false;
  }
  return true;
}

// Writes the output files asked for; false when one could not be written (and says why).
bool WriteOutputFiles(const TRunOptions& options, const TRunResult& result, std::ostream& err) {
  bool written = true;
  if (!options.CsvPath.empty()) written = WriteFile(options.CsvPath, CsvText(result), err);
  if (!options.MetricsPath.empty()) {
    written = WriteFile(options.MetricsPath, MetricsFileText(result), err) && written;
  }
  if (!options.PngPath.empty()) {
    std::string png;
    const std::string problem = RenderChartsPng(result.Analysis, result.Interleaved, png);
    written = WritePng(options.PngPath, problem, png, "the charts", err) && written;
  }
  return written;
}

}  // namespace

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const THostResolver& resolver) {
  // A file that cannot be written is better known before a run of minutes.
  if (!OutputFilesWritable({&options.CsvPath, &options.PngPath, &options.MetricsPath}, err)) {
    return ExitRuntimeError;
  }
  TServerPairRun run(options, resolver);
  if (!TakeRun(run, options, err)) {
    // The metrics of a failed run say so (probe success 0): a collector must not go on
    // reading the last good run's.
    if (!options.MetricsPath.empty()) {
      WriteFile(options.MetricsPath, MetricsFileText(*run.Result()), err);
    }
    return ExitRuntimeError;
  }
  const std::unique_ptr<TRunResult> result = run.Result();

  // The files first: a reader of stdout that stops early (`| head`) must not cost them.
  const bool written = WriteOutputFiles(options, *result, err);
  if (options.Json) {
    WriteJsonReport(*result, out);
  } else {
    WritePlainReport(*result, out);
  }
  out.flush();
  return written ? ExitSuccess : ExitRuntimeError;
}
