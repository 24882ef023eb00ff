#include "cli_options.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>

#include "clock_warp.h"
#include "exit_codes.h"
#include "ntpprobe_version.h"
#include "server_argument.h"

namespace {

const CLI::Validator ServerForm(
    [](const std::string& text) {
      return ParseServerArgument(text) ? std::string()
                                       : std::string("expected ") + ServerArgumentForms;
    },
    "SERVER");

// Splits a checked server argument into its host text and its port, if it has one.
std::optional<int> TakePort(std::string& text) {
  const TServerArgument server = *ParseServerArgument(text);
  text = server.Host;
  return server.Port;
}

}  // namespace

TParseOutcome ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                               std::ostream& err) {
  TCliOptions options;
  CLI::App app{"ntpprobe-cli: NTP timestamp test and clock sequence test without a window",
               "ntpprobe-cli"};
  app.set_version_flag("--version", NtpprobeVersion);
  app.require_subcommand(1);

  const auto portRange = CLI::Range(1, 65535);

  CLI::App* run = app.add_subcommand(
      "run",
      "Timestamp test: one warm-up call and 2499 stored calls to a reference server and a test "
      "server, then the analysis");
  run->add_option("REFERENCE", options.Run.Reference,
                  "Reference server: host name, IPv4 or IPv6 address; HOST:PORT, [IPV6]:PORT")
      ->required()
      ->check(ServerForm);
  run->add_option("SERVER", options.Run.Server, "Test server, in the same forms")
      ->required()
      ->check(ServerForm);
  run->add_option("--port", options.Run.Port, "UDP port of a server given without one")
      ->check(portRange)
      ->capture_default_str();
  run->add_flag("--json", options.Run.Json, "Print one JSON object instead of the report");
  run->add_option("--csv", options.Run.CsvPath, "Write the samples and per-slot results as CSV")
      ->type_name("FILE");
  run->add_option("--png", options.Run.PngPath, "Draw the four result charts into a PNG image")
      ->type_name("FILE");
  run->add_flag("--quiet", options.Run.Quiet, "No progress bar");

  CLI::App* version =
      app.add_subcommand("version", "Ask one server for its version string (NTP mode 6)");
  version
      ->add_option("HOST", options.Version.Host,
                   "Server: host name, IPv4 or IPv6 address; HOST:PORT, [IPV6]:PORT")
      ->required()
      ->check(ServerForm);
  version->add_option("--port", options.Version.Port, "UDP port of a server given without one")
      ->check(portRange)
      ->capture_default_str();
  version->add_flag("--json", options.Version.Json, "Print one JSON object: host, port, version");

  CLI::App* clockSequence = app.add_subcommand(
      "clock-sequence",
      "Read the UTC wall clock (or another clock) up to 100,000,001 times and report a step "
      "back; with --threads, on several CPUs at once");
  TClockSequenceOptions& clock = options.ClockSequence;
  clockSequence
      ->add_option("--clock", clock.Clock, "The clock to read, or all of this system's clocks")
      ->check(CLI::IsMember({"realtime", "monotonic", "boottime", "tai", "all"}))
      ->capture_default_str();
  CLI::Option* threads =
      clockSequence
          ->add_option("--threads", clock.Threads,
                       "Cross-CPU warp test: N threads, each pinned to its own CPU")
          ->check(CLI::Range(1, static_cast<int>(ClockWarpMaxThreads)));
  clockSequence->add_flag("--all-cpus", clock.AllCpus, "Cross-CPU warp test on every usable CPU")
      ->excludes(threads);
  clockSequence
      ->add_option("--readings", clock.Readings,
                   "Readings after the start reading (per thread in the warp test)")
      ->check(CLI::Range(1, std::numeric_limits<std::int32_t>::max()))
      ->capture_default_str();
  clockSequence->add_flag("--json", clock.Json, "Print one JSON object instead of the lines");

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::ParseError& e) {
    app.exit(e, out, err);
    return {std::nullopt, ExitBadUsage};
  }

  if (run->parsed()) {
    options.Command = TCommand::Run;
    options.Run.ReferencePort = TakePort(options.Run.Reference);
    options.Run.ServerPort = TakePort(options.Run.Server);
  } else if (version->parsed()) {
    options.Command = TCommand::Version;
    options.Version.Port = TakePort(options.Version.Host).value_or(options.Version.Port);
  } else if (clockSequence->parsed()) {
    options.Command = TCommand::ClockSequence;
  }
  return {options, ExitSuccess};
}
