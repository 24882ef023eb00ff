#include "commands.h"

#include "check_report.h"
#include "nts_link.h"
#include "png_charts.h"

namespace {

// Why a run that asks for NTS cannot have it (the NTS module is missing or of another
// version), empty when it can or does not ask: known before any request.
std::string NtsProblemFor(const TServerPairOptions& options) {
  if (!options.NtsServer && !options.NtsReference) return {};
  return NtsModuleProblem();
}

// Why the charts that --png asks for cannot be drawn, empty when they can or it is not given:
// known before any request.
std::string ChartsProblemFor(const std::string& pngPath) {
  return pngPath.empty() ? std::string() : ChartsProblem();
}

int RunParsedCommand(const TCliOptions& options, std::ostream& out, std::ostream& err) {
  switch (options.Command) {
    case TCommand::Run:
      if (const std::string problem = ChartsProblemFor(options.Run.PngPath); !problem.empty()) {
        err << problem << '\n';
        return ExitBadUsage;
      }
      if (const std::string problem = NtsProblemFor(options.Run); !problem.empty()) {
        err << problem << '\n';
        return ExitBadUsage;
      }
      return RunCommand(options.Run, out, err);
    case TCommand::Version:
      return VersionCommand(options.Version, out, err);
    case TCommand::ClockSequence:
      return ClockSequenceCommand(options.ClockSequence, out, err);
    case TCommand::Check:
      if (const std::string problem = NtsProblemFor(options.Check); !problem.empty()) {
        out << CheckProblemLine(CheckCritical, problem) << '\n';
        return CheckCritical;
      }
      return CheckCommand(options.Check, out);
    case TCommand::Serve:
      return ServeCommand(options.Serve, out, err);
    case TCommand::Load:
      if (const std::string problem = ChartsProblemFor(options.Load.PngPath); !problem.empty()) {
        err << problem << '\n';
        return ExitBadUsage;
      }
      return LoadCommand(options.Load, out, err);
  }
  return ExitBadUsage;
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const TParseOutcome parsed = ParseCommandLine(argc, argv, out, err);
  if (!parsed.Options) return parsed.ExitCode;
  const int exitCode = RunParsedCommand(*parsed.Options, out, err);
  // What did not reach stdout (a pipe whose reader is gone, a full disk) is a failure too.
  if (!out.flush()) {
    err << ErrorMessagePrefix << "the output could not be written to stdout\n";
    return exitCode == ExitSuccess ? ExitRuntimeError : exitCode;
  }
  return exitCode;
}
