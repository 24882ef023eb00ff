// ntpprobe-cli run: one run, reported as text or JSON, with the samples as CSV and the charts
// as PNG on request. The output files are checked before the first request and written,
// whole or not at all, before the report.
#include <iostream>
#include <memory>

#include "commands.h"
#include "csv_report.h"
#include "json_report.h"
#include "metrics_file.h"
#include "output_file.h"
#include "plain_report.h"
#include "png_charts.h"
#include "printable_text.h"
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

void ReportUnwritable(const std::string& path, const std::string& reason, std::ostream& err) {
  err << ErrorMessagePrefix << "cannot write " << PrintableText(path) << ": " << reason << '\n';
}

// Writes one output file; false when it could not be written (and says why).
bool WriteFile(const std::string& path, const std::string& contents, std::ostream& err) {
  const std::string problem = WriteOutputFile(path, contents);
  if (!problem.empty()) ReportUnwritable(path, problem, err);
  return problem.empty();
}

// Writes the output files asked for; false when one could not be written (and says why).
bool WriteOutputFiles(const TRunOptions& options, const TRunResult& result, std::ostream& err) {
  bool written = true;
  const auto write = [&](const std::string& path, const std::string& contents) {
    written = WriteFile(path, contents, err) && written;
  };
  if (!options.CsvPath.empty()) write(options.CsvPath, CsvText(result));
  if (!options.MetricsPath.empty()) write(options.MetricsPath, MetricsFileText(result));
  if (!options.PngPath.empty()) {
    std::string png;
    if (const std::string problem = RenderChartsPng(result.Analysis, result.Interleaved, png);
        !problem.empty()) {
      err << ErrorMessagePrefix << "cannot draw the charts: " << problem << '\n';
      written = false;
    } else {
      write(options.PngPath, png);
    }
  }
  return written;
}

}  // namespace

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const THostResolver& resolver) {
  // A file that cannot be written is better known before a run of minutes.
  for (const std::string* path : {&options.CsvPath, &options.PngPath, &options.MetricsPath}) {
    if (path->empty()) continue;
    if (const std::string problem = OutputFileProblem(*path); !problem.empty()) {
      ReportUnwritable(*path, problem, err);
      return ExitRuntimeError;
    }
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
