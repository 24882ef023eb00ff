// ntpprobe-cli load: a load ramp against one server, reported as a table or JSON, with one
// CSV row per step, its chart as PNG and its metrics on request. The output files are checked
// before the first request; they and the report hold the steps made also when Ctrl-C or a
// socket error ends the ramp.
#include <sys/types.h>

#include <charconv>
#include <string_view>

#include "address_scope.h"
#include "commands.h"
#include "error_text.h"
#include "host_resolver.h"
#include "load_metrics.h"
#include "load_report.h"
#include "metrics_text.h"
#include "open_file_limit.h"
#include "output_files.h"
#include "png_charts.h"
#include "printable_text.h"
#include "progress_bar.h"

namespace {

template <typename TNumber>
bool ReadNumber(std::string_view text, TNumber& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The plan the options ask for, or the first option that is not a number where one must be.
std::string ReadPlan(const TLoadOptions& options, TLoadPlan& plan) {
  if (!ParseRateRange(options.Rates, plan.RateFrom, plan.RateTo)) {
    return "--rates: expected FROM:TO in requests a second, e.g. 1000:64000";
  }
  if (!ReadNumber(options.Factor, plan.Factor)) return "--factor: not a number";
  if (!ReadNumber(options.Step, plan.StepSeconds)) return "--step: not a number of seconds";
  if (!ReadNumber(options.Sources, plan.Sources)) return "--sources: not a whole number";
  if (!ReadNumber(options.MaxLoss, plan.MaxLossPercent)) return "--max-loss: not a number";
  plan.Interleaved = options.Interleaved;
  return LoadPlanProblem(plan, OpenFileLimit());
}

int BadUsage(const std::string& problem, std::ostream& err) {
  err << ErrorMessagePrefix << "load: " << problem << '\n';
  return ExitBadUsage;
}

// Writes the output files asked for; false when one could not be written (and says why).
bool WriteOutputFiles(const TLoadOptions& options, const TLoadResult& result, std::ostream& err) {
  bool written = true;
  if (!options.CsvPath.empty()) written = WriteFile(options.CsvPath, LoadCsvText(result), err);
  if (!options.MetricsPath.empty()) {
    const std::string metrics =
        MetricsText(LoadMetrics(result.Host, result.Report), TMetricsFormat::Text004);
    written = WriteFile(options.MetricsPath, metrics, err) && written;
  }
  if (!options.PngPath.empty()) {
    std::string png;
    const std::string problem = RenderLoadPng(result.Report, result.Plan.Interleaved, png);
    written = WritePng(options.PngPath, problem, png, "the chart", err) && written;
  }
  return written;
}

}  // namespace

int LoadCommand(const TLoadOptions& options, std::ostream& out, std::ostream& err,
                const THostResolver& resolver) {
  if (!LoadSupported()) return BadUsage("not on this system (it needs Linux)", err);
  TLoadPlan plan;
  if (const std::string problem = ReadPlan(options, plan); !problem.empty()) {
    return BadUsage(problem, err);
  }
  // A file that cannot be written is better known before a ramp of minutes.
  if (!OutputFilesWritable({&options.CsvPath, &options.PngPath, &options.MetricsPath}, err)) {
    return ExitRuntimeError;
  }
  const std::optional<TIpAddress> address = ResolveHost(options.Server, resolver);
  if (!address) {
    ESocketError error(SocketErrorHostNotFound, SocketErrorText(SocketErrorHostNotFound));
    error.NameServer("server", options.Server);
    err << ErrorMessagePrefix << ErrorLine(error) << '\n';
    return ExitRuntimeError;
  }
  if (!options.AllowPublic && !IsNonPublicAddress(*address)) {
    return BadUsage(PrintableText(options.Server) +
                        " is no loopback, private or link-local address: --allow-public, and "
                        "only for a server you run",
                    err);
  }

  TLoadHooks hooks;
  hooks.CatchInterrupt = true;
  if (ShouldShowProgress(options.Quiet)) {
    hooks.OnStep = [&err, &plan](const TLoadStep& step) {
      err << LoadTableRow(step, plan.Interleaved) << '\n';
    };
  }
  const TLoadReport report = RunLoadRamp(plan, *address, options.Port, hooks);
  const TLoadResult result{options.Server, plan, report};

  const bool written = WriteOutputFiles(options, result, err);
  if (options.Json) {
    WriteLoadJson(result, out);
  } else {
    WriteLoadTable(result, out);
  }
  out.flush();
  if (report.Error) {
    ESocketError error = *report.Error;
    error.NameServer("server", options.Server);
    err << ErrorMessagePrefix << ErrorLine(error) << '\n';
    return ExitRuntimeError;
  }
  if (report.Stop == TLoadStop::Interrupted) return ExitInterrupted;
  return written ? ExitSuccess : ExitRuntimeError;
}
