#include "commands.h"

#include "png_charts.h"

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
