#include "cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "check_report.h"
#include "clock_choice.h"
#include "clock_warp.h"
#include "exit_codes.h"
#include "metrics_file.h"
#include "ntpprobe_version.h"
#include "printable_text.h"
#include "server_option.h"

namespace {

// Its messages may quote what was typed: shown like any text from outside.
std::string FailureMessage(const CLI::App* command, const CLI::Error& e) {
  const std::string what = e.what();
  const std::string message = CLI::FailureMessage::simple(command, e);
  return PrintableText(what) + message.substr(std::min(what.size(), message.size()));
}

void AddRunOptions(CLI::App* run, TRunOptions& options) {
  AddServerPairOptions(*run, options);
  run->add_flag("--json", options.Json, "Print one JSON object instead of the report");
  run->add_option("--csv", options.CsvPath, "Write the samples and per-slot results as CSV")
      ->type_name("FILE");
  run->add_option("--png", options.PngPath, "Draw the four result charts into a PNG image")
      ->type_name("FILE");
  AddMetricsOption(*run, options.MetricsPath);
  run->add_flag("--quiet", options.Quiet, "No progress bar");
}

// A port given with HOST goes to hostPort, which takes the place of --port.
void AddVersionOptions(CLI::App* version, TVersionOptions& options, std::optional<int>& hostPort) {
  version
      ->add_option("HOST", options.Host,
                   "Server: host name, IPv4 or IPv6 address; HOST:PORT, [IPV6]:PORT")
      ->required()
      ->transform(ServerForm(hostPort));
  AddPortOption(*version, options.Port);
  version->add_flag("--json", options.Json, "Print one JSON object: host, port, version");
}

void AddClockSequenceOptions(CLI::App* clockSequence, TClockSequenceOptions& clock) {
  clockSequence
      ->add_option("--clock", clock.Clock, "The clock to read, or all of this system's clocks")
      ->check(CLI::IsMember(ClockChoiceNames()))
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
}

// The warning and critical ranges and the certificate's days, into thresholds.
void AddThresholdOptions(CLI::App& check, TCheckThresholds& thresholds) {
  const struct {
    const char* Name;
    std::optional<TThresholdRange>& Range;
    const char* Help;
    bool NeedsInterleaved = false;  // judges the pairs' TX error
  } ranges[] = {
      {"--warn-tx-rx", thresholds.WarnTxRx, "Warning range for the p99 of TX - RX, µs"},
      {"--crit-tx-rx", thresholds.CritTxRx, "Critical range for the p99 of TX - RX, µs"},
      {"--warn-offset", thresholds.WarnOffset,
       "Warning range for the larger |median| of the RX and TX offsets, µs"},
      {"--crit-offset", thresholds.CritOffset,
       "Critical range for the larger |median| of the RX and TX offsets, µs"},
      {"--warn-stale", thresholds.WarnStale,
       "Warning range for the test server's stale + KoD replies (given, it replaces the "
       "rule that more than half of them is CRITICAL)"},
      {"--crit-stale", thresholds.CritStale,
       "Critical range for the test server's stale + KoD replies (as --warn-stale)"},
      {"--warn-tx-error", thresholds.WarnTxError,
       "Warning range for the p99 of the interleaved TX error, µs", true},
      {"--crit-tx-error", thresholds.CritTxError,
       "Critical range for the p99 of the interleaved TX error, µs", true},
  };
  const CLI::Validator rangeSyntax(
      [](std::string& text) {
        try {
          ParseThresholdRange(text);
          return std::string();
        } catch (const std::invalid_argument& e) {
          return std::string(e.what());
        }
      },
      "RANGE");
  for (const auto& threshold : ranges) {
    std::optional<TThresholdRange>& range = threshold.Range;
    CLI::Option* option =
        check
            .add_option_function<std::string>(
                threshold.Name,
                [&range](const std::string& text) { range = ParseThresholdRange(text); },
                threshold.Help)
            ->check(rangeSyntax);
    if (threshold.NeedsInterleaved) option->needs(check.get_option("--interleaved"));
  }

  CLI::Option* nts = check.get_option("--nts");
  check
      .add_option("--warn-cert-days", thresholds.WarnCertDays,
                  "WARNING when the NTS server's certificate has fewer days left")
      ->needs(nts)
      ->capture_default_str();
  check
      .add_option("--crit-cert-days", thresholds.CritCertDays,
                  "CRITICAL when the NTS server's certificate has fewer days left (CRITICAL "
                  "also when the key exchange fails, no reply is authenticated, or the "
                  "certificate has expired)")
      ->needs(nts)
      ->capture_default_str();
}

void AddCheckOptions(CLI::App* check, TCheckOptions& options) {
  check->footer(
      "CRITICAL whatever the thresholds: a server that gave no fresh reply; a server whose "
      "replies are no valid sample (LI 3, stratum 0 without a kiss code, stratum 16 or more, a "
      "mode other than 4, a short datagram); a server whose stale plus KoD replies are more "
      "than half of the stored calls (the test server only without --warn-stale and "
      "--crit-stale; the reference always). The values come only from the calls with valid "
      "replies from both servers.");
  AddServerPairOptions(*check, options);
  AddMetricsOption(*check, options.MetricsPath);
  AddThresholdOptions(*check, options.Thresholds);
}

void AddServeOptions(CLI::App* serve, TServeOptions& options) {
  serve
      ->add_option("--listen", options.Listen,
                   "Address and port to listen on (default 127.0.0.1:9089: loopback only)")
      ->type_name("ADDR:PORT");
  CLI::Option* config = serve->add_option("--config", options.ConfigPath, "The modules file (YAML)")
                            ->type_name("FILE");
  serve
      ->add_option("--max-concurrent-probes", options.MaxConcurrentProbes,
                   "Probes at most at once; a scrape beyond gets 503")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  serve
      ->add_option("--allow-target", options.AllowTargets,
                   "Only these targets may be probed: a host name, an address or a CIDR block; "
                   "repeatable (default: any target)")
      ->type_name("TARGET")
      ->allow_extra_args(false);
  serve
      ->add_option("--check-config", options.CheckConfigPath,
                   "Check a modules file and exit: 0 valid, 1 with the error, line and column")
      ->type_name("FILE")
      ->excludes(config);
}

void AddLoadOptions(CLI::App* load, TLoadOptions& options, std::optional<int>& hostPort) {
  load->add_option("SERVER", options.Server,
                   "Server: host name, IPv4 or IPv6 address; HOST:PORT, [IPV6]:PORT")
      ->required()
      ->transform(ServerForm(hostPort));
  AddPortOption(*load, options.Port);
  load->add_option("--rates", options.Rates, "Requests a second of the first and last step")
      ->type_name("FROM:TO")
      ->capture_default_str();
  load->add_option("--factor", options.Factor, "Each step's rate over the one before")
      ->type_name("F")
      ->capture_default_str();
  load->add_option("--step", options.Step, "Seconds each step sends")
      ->type_name("SECONDS")
      ->capture_default_str();
  load->add_option("--sources", options.Sources, "UDP sources (sockets) sending the requests")
      ->type_name("N")
      ->capture_default_str();
  load->add_flag("--interleaved", options.Interleaved,
                 "Half the sources ask in interleaved pairs: the server's TX error per step");
  load->add_option("--max-loss", options.MaxLoss,
                   "Stop after the first step that lost more than this share of its requests")
      ->type_name("PERCENT")
      ->capture_default_str();
  load->add_flag("--allow-public", options.AllowPublic,
                 "Allow a server outside loopback, private and link-local addresses: only a "
                 "server you run");
  load->add_flag("--json", options.Json, "Print one JSON object instead of the table");
  load->add_option("--csv", options.CsvPath, "Write one CSV row per step")->type_name("FILE");
  load->add_option("--png", options.PngPath,
                   "Draw loss, TX - RX and TX error against the request rate into a PNG image")
      ->type_name("FILE");
  load->add_option("--metrics", options.MetricsPath,
                   "Write the steps' figures for Prometheus (text format 0.0.4)")
      ->type_name("FILE");
  load->add_flag("--quiet", options.Quiet, "No progress lines");
}

// Where the command is: the first word that is no option (the program's own options take no
// values); argv + argc when there is none.
const char* const* CommandWord(int argc, const char* const* argv) {
  return std::find_if(argv + 1, argv + argc, [](const char* word) { return word[0] != '-'; });
}

}  // namespace

TParseOutcome ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                               std::ostream& err) {
  TCliOptions options;
  CLI::App app{"ntpprobe-cli: NTP timestamp test and clock sequence test without a window",
               "ntpprobe-cli"};
  // --version is a plain flag answered after parsing: CLI11's own version flag answers by
  // throwing, and unwinding costs the start more than the rest of the parse.
  bool showVersion = false;
  app.add_flag("--version", showVersion, "Display program version information and exit");
  app.require_subcommand(0, 1);
  app.failure_message(FailureMessage);
  std::optional<int> versionHostPort;
  std::optional<int> loadHostPort;
  const struct {
    const char* Name;
    const char* Description;
    TCommand Kind;
    std::function<void(CLI::App*)> AddOptions;
  } commands[] = {
      {"run",
       "Timestamp test: one warm-up call and 2499 stored calls to a reference server and a test "
       "server, then the analysis",
       TCommand::Run, [&](CLI::App* command) { AddRunOptions(command, options.Run); }},
      {"version", "Ask one server for its version string (NTP mode 6)", TCommand::Version,
       [&](CLI::App* command) { AddVersionOptions(command, options.Version, versionHostPort); }},
      {"clock-sequence",
       "Read the UTC wall clock (or another clock) up to 100,000,001 times and report a step "
       "back; with --threads, on several CPUs at once",
       TCommand::ClockSequence,
       [&](CLI::App* command) { AddClockSequenceOptions(command, options.ClockSequence); }},
      {"check",
       "Monitoring plugin: a run against a reference server and a test server, judged by "
       "thresholds; one status line with performance data, exit 0 OK, 1 WARNING, 2 CRITICAL, "
       "3 UNKNOWN",
       TCommand::Check, [&](CLI::App* command) { AddCheckOptions(command, options.Check); }},
      {"serve",
       "Prometheus exporter: probe a target with a module's run for each scrape of "
       "/probe?target=HOST[:PORT]&module=NAME; the exporter's own metrics on /metrics (Linux "
       "only)",
       TCommand::Serve, [&](CLI::App* command) { AddServeOptions(command, options.Serve); }},
      {"load",
       "Load ramp: requests at growing rates from many sources to one server you run; loss, "
       "TX - RX, round trip and (with --interleaved) TX error per step",
       TCommand::Load,
       [&](CLI::App* command) { AddLoadOptions(command, options.Load, loadHostPort); }},
  };
  // Only the command the line names gets its options: building all of them would cost every
  // start (a monitoring plugin's above all) several times what parsing one does.
  const char* const* commandWord = CommandWord(argc, argv);
  const std::string_view named = commandWord == argv + argc ? "" : *commandWord;
  for (const auto& command : commands) {
    CLI::App* subcommand = app.add_subcommand(command.Name, command.Description);
    if (command.Name == named) command.AddOptions(subcommand);
  }

  try {
    app.parse(argc, argv);
    if (showVersion) {
      out << NtpprobeVersion << '\n';
      return {std::nullopt, ExitSuccess};
    }
    if (app.get_subcommands().empty()) throw CLI::RequiredError::Subcommand(1);
  } catch (const CLI::Success& e) {
    app.require_subcommand(1);  // the usage line in the help names the command as required
    return {std::nullopt, app.exit(e, out, err)};
  } catch (const CLI::ParseError& e) {
    // A monitoring system reads the plugin's first line on stdout and its exit code.
    if (argc > 1 && std::string_view(argv[1]) == "check") {
      out << CheckProblemLine(CheckUnknown, e.what()) << '\n';
      return {std::nullopt, CheckUnknown};
    }
    app.exit(e, out, err);
    return {std::nullopt, ExitBadUsage};
  }

  // The one command parsed is the one the line names.
  for (const auto& command : commands) {
    if (command.Name == named) options.Command = command.Kind;
  }
  if (options.Command == TCommand::Serve)
    options.Serve.Arguments.assign(commandWord + 1, argv + argc);
  options.Version.Port = versionHostPort.value_or(options.Version.Port);
  options.Load.Port = loadHostPort.value_or(options.Load.Port);
  return {options, ExitSuccess};
}
