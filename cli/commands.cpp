#include "commands.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "csv_report.h"
#include "error_text.h"
#include "json_report.h"
#include "plain_report.h"
#include "png_charts.h"
#include "printable_text.h"
#include "progress_bar.h"
#include "run_result.h"
#include "server_version.h"
#include "timestamp_run.h"

using TJson = nlohmann::ordered_json;

namespace {

// Error messages begin with the program's name, as command-line tools' do.
constexpr const char* ErrorMessagePrefix = "ntpprobe-cli: ";

}  // namespace

void RunCalls(TTimestampTest& test, const std::string& reference, const std::string& server,
              int calls) {
  test.StartRun(reference, server);
  for (int call = 0; call < calls && !test.RunComplete(); ++call) test.NextCall();
}

namespace {

// Runs the test; returns true, or reports the socket error and returns false.
bool TakeRun(TTimestampTest& test, const TRunOptions& options, std::ostream& err) {
  std::optional<TProgressBar> bar;
  if (ShouldShowProgress(options.Quiet)) {
    bar.emplace(err, options.Calls);
    test.OnProgress = [&bar](int callsDone) { bar->Update(callsDone); };
  }
  try {
    RunCalls(test, options.Reference, options.Server, options.Calls);
  } catch (const ESocketError& e) {
    if (bar) bar->Finish();
    err << ErrorMessagePrefix << ErrorLine(e) << '\n';
    return false;
  }
  if (bar) bar->Finish();
  return true;
}

}  // namespace

int RunCommand(const TRunOptions& options, std::ostream& out, std::ostream& err,
               const THostResolver& resolver) {
  TRecordingDiagnostics diagnostics;
  TRecordingVersionLabel refVersion;
  TRecordingVersionLabel testVersion;
  auto test = std::make_unique<TTimestampTest>(diagnostics, refVersion, testVersion, TextLocale{},
                                               resolver);
  const int referencePort = options.ReferencePort.value_or(options.Port);
  const int serverPort = options.ServerPort.value_or(options.Port);
  test->SetPorts(referencePort, serverPort);
  if (!TakeRun(*test, options, err)) return ExitRuntimeError;
  const auto result = std::make_unique<TRunResult>(TRunResult{
      {options.Reference, referencePort, refVersion.Text},
      {options.Server, serverPort, testVersion.Text},
      test->SampleIndex(),
      diagnostics.Lines,
      test->Samples(),
      test->Analyse(),
      test->ExactValues(),
      test->ReplyQuality(),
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
  if (!options.PngPath.empty() &&
      !(error = WriteChartsPng(result->Analysis, options.PngPath)).empty()) {
    err << error << '\n';
    exitCode = ExitRuntimeError;
  }
  return exitCode;
}

int VersionCommand(const TVersionOptions& options, std::ostream& out, std::ostream& err,
                   const THostResolver& resolver) {
  TUdpClient client(resolver);
  client.SetPort(options.Port);
  try {
    client.SetHost(options.Host);
    client.Connect();
    const std::string version = GetServerVersion(client);
    if (options.Json) {
      const TJson json = {{"host", options.Host}, {"port", options.Port}, {"version", version}};
      out << json.dump(-1, ' ', false, TJson::error_handler_t::replace) << '\n';
    } else {
      out << PrintableText(version) << '\n';
    }
  } catch (ESocketError& e) {
    e.NameServer("server", options.Host);
    err << ErrorMessagePrefix << ErrorLine(e) << '\n';
    return ExitRuntimeError;
  }
  return ExitSuccess;
}

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const TParseOutcome parsed = ParseCommandLine(argc, argv, out, err);
  if (!parsed.Options) return parsed.ExitCode;
  const TCliOptions& options = *parsed.Options;

  switch (options.Command) {
    case TCommand::Run:
      if (!options.Run.PngPath.empty() && !ChartsAvailable()) {
        err << ChartsMissingText << '\n';
        return ExitBadUsage;
      }
      return RunCommand(options.Run, out, err);
    case TCommand::Version:
      return VersionCommand(options.Version, out, err);
    case TCommand::ClockSequence:
      return ClockSequenceCommand(options.ClockSequence, out, err);
    case TCommand::Check:
      return CheckCommand(options.Check, out);
  }
  return ExitBadUsage;
}
