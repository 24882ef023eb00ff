// ntpprobe-cli run: one run, reported as text or JSON, with the samples as CSV and the charts
// as PNG on request. The output files are checked before the first request and written,
// whole or not at all, before the report.
#include <iostream>
#include <memory>

#include "commands.h"
#include "csv_report.h"
#include "json_report.h"
#include "output_file.h"
#include "plain_report.h"
#include "png_charts.h"
#include "printable_text.h"
#include "progress_bar.h"
#include "run_result.h"
#include "server_pair_run.h"

namespace {

std::optional<TNtsLinkReport> NtsReportOf(const TNtsLink* nts) {
  if (!nts) return std::nullopt;
  return nts->Report();
}

// Runs the test; returns true, or says why it stopped and returns false.
bool TakeRun(TServerPairRun& run, const TRunOptions& options, std::ostream& err) {
  std::optional<TProgressBar> bar;
  if (ShouldShowProgress(options.Quiet)) {
    bar.emplace(err, options.Calls);
    run.Test->OnProgress = [&bar](int callsDone) { bar->Update(callsDone); };
  }
  const std::optional<std::string> failure = run.Run();
  if (bar) bar->Finish();
  if (failure) err << ErrorMessagePrefix << *failure << '\n';
  return !failure;
}

void ReportUnwritable(const std::string& path, const std::string& reason, std::ostream& err) {
  err << ErrorMessagePrefix << "cannot write " << PrintableText(path) << ": " << reason << '\n';
}

// Writes the output files asked for; false when one could not be written (and says why).
bool WriteOutputFiles(const TRunOptions& options, const TRunResult& result, std::ostream& err) {
  bool written = true;
  const auto write = [&](const std::string& path, const std::string& contents) {
    if (const std::string problem = WriteOutputFile(path, contents); !problem.empty()) {
      ReportUnwritable(path, problem, err);
      written = false;
    }
  };
  if (!options.CsvPath.empty()) write(options.CsvPath, CsvText(result));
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
  for (const std::string* path : {&options.CsvPath, &options.PngPath}) {
    if (path->empty()) continue;
    if (const std::string problem = OutputFileProblem(*path); !problem.empty()) {
      ReportUnwritable(*path, problem, err);
      return ExitRuntimeError;
    }
  }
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
      run.AskedWithPairs() ? &test.InterleavedValues() : nullptr,
  });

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
