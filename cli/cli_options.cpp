#include "cli_options.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "check_report.h"
#include "clock_choice.h"
#include "clock_warp.h"
#include "exit_codes.h"
#include "ntpprobe_version.h"
#include "printable_text.h"
#include "server_option.h"

TParseOutcome ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                               std::ostream& err) {
  TCliOptions options;
  CLI::App app{"ntpprobe-cli: NTP timestamp test and clock sequence test without a window",
               "ntpprobe-cli"};
  app.set_version_flag("--version", NtpprobeVersion);
  app.require_subcommand(1);
  // Its messages may quote what was typed: shown like any text from outside.
  app.failure_message([](const CLI::App* command, const CLI::Error& e) {
    const std::string what = e.what();
    const std::string message = CLI::FailureMessage::simple(command, e);
    return PrintableText(what) + message.substr(std::min(what.size(), message.size()));
  });

  CLI::App* run = app.add_subcommand(
      "run",
      "Timestamp test: one warm-up call and 2499 stored calls to a reference server and a test "
      "server, then the analysis");
  AddServerPairOptions(*run, options.Run);
  run->add_flag("--json", options.Run.Json, "Print one JSON object instead of the report");
  run->add_option("--csv", options.Run.CsvPath, "Write the samples and per-slot results as CSV")
      ->type_name("FILE");
  run->add_option("--png", options.Run.PngPath, "Draw the four result charts into a PNG image")
      ->type_name("FILE");
  run->add_flag("--quiet", options.Run.Quiet, "No progress bar");

  CLI::App* version =
      app.add_subcommand("version", "Ask one server for its version string (NTP mode 6)");
  std::optional<int> versionHostPort;
  version
      ->add_option("HOST", options.Version.Host,
                   "Server: host name, IPv4 or IPv6 address; HOST:PORT, [IPV6]:PORT")
      ->required()
      ->transform(ServerForm(versionHostPort));
  AddPortOption(*version, options.Version.Port);
  version->add_flag("--json", options.Version.Json, "Print one JSON object: host, port, version");

  CLI::App* clockSequence = app.add_subcommand(
      "clock-sequence",
      "Read the UTC wall clock (or another clock) up to 100,000,001 times and report a step "
      "back; with --threads, on several CPUs at once");
  TClockSequenceOptions& clock = options.ClockSequence;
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

  CLI::App* check = app.add_subcommand(
      "check",
      "Monitoring plugin: a run against a reference server and a test server, judged by "
      "thresholds; one status line with performance data, exit 0 OK, 1 WARNING, 2 CRITICAL, "
      "3 UNKNOWN");
  check->footer(
      "CRITICAL whatever the thresholds: a server that gave no fresh reply; a server whose "
      "replies are no valid sample (LI 3, stratum 0 without a kiss code, stratum 16 or more, a "
      "mode other than 4, a short datagram); a server whose stale plus KoD replies are more "
      "than half of the stored calls (the test server only without --warn-stale and "
      "--crit-stale; the reference always). The values come only from the calls with valid "
      "replies from both servers.");
  TCheckOptions& checkOptions = options.Check;
  AddServerPairOptions(*check, checkOptions);
  const struct {
    const char* Name;
    std::optional<TThresholdRange>& Range;
    const char* Help;
    bool NeedsInterleaved = false;  // judges the pairs' TX error
  } thresholds[] = {
      {"--warn-tx-rx", checkOptions.WarnTxRx, "Warning range for the p99 of TX - RX, µs"},
      {"--crit-tx-rx", checkOptions.CritTxRx, "Critical range for the p99 of TX - RX, µs"},
      {"--warn-offset", checkOptions.WarnOffset,
       "Warning range for the larger |median| of the RX and TX offsets, µs"},
      {"--crit-offset", checkOptions.CritOffset,
       "Critical range for the larger |median| of the RX and TX offsets, µs"},
      {"--warn-stale", checkOptions.WarnStale,
       "Warning range for the test server's stale + KoD replies (given, it replaces the "
       "rule that more than half of them is CRITICAL)"},
      {"--crit-stale", checkOptions.CritStale,
       "Critical range for the test server's stale + KoD replies (as --warn-stale)"},
      {"--warn-tx-error", checkOptions.WarnTxError,
       "Warning range for the p99 of the interleaved TX error, µs", true},
      {"--crit-tx-error", checkOptions.CritTxError,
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
  for (const auto& threshold : thresholds) {
    std::optional<TThresholdRange>& range = threshold.Range;
    CLI::Option* option =
        check
            ->add_option_function<std::string>(
                threshold.Name,
                [&range](const std::string& text) { range = ParseThresholdRange(text); },
                threshold.Help)
            ->check(rangeSyntax);
    if (threshold.NeedsInterleaved) option->needs(check->get_option("--interleaved"));
  }

  CLI::Option* nts = check->get_option("--nts");
  check
      ->add_option("--warn-cert-days", checkOptions.WarnCertDays,
                   "WARNING when the NTS server's certificate has fewer days left")
      ->needs(nts)
      ->capture_default_str();
  check
      ->add_option("--crit-cert-days", checkOptions.CritCertDays,
                   "CRITICAL when the NTS server's certificate has fewer days left (CRITICAL "
                   "also when the key exchange fails, no reply is authenticated, or the "
                   "certificate has expired)")
      ->needs(nts)
      ->capture_default_str();

  CLI::App* load = app.add_subcommand(
      "load",
      "Load ramp: requests at growing rates from many sources to one server you run; loss, "
      "TX - RX, round trip and (with --interleaved) TX error per step");
  TLoadOptions& loadOptions = options.Load;
  std::optional<int> loadHostPort;
  load->add_option("SERVER", loadOptions.Server,
                   "Server: host name, IPv4 or IPv6 address; HOST:PORT, [IPV6]:PORT")
      ->required()
      ->transform(ServerForm(loadHostPort));
  AddPortOption(*load, loadOptions.Port);
  load->add_option("--rates", loadOptions.Rates, "Requests a second of the first and last step")
      ->type_name("FROM:TO")
      ->capture_default_str();
  load->add_option("--factor", loadOptions.Factor, "Each step's rate over the one before")
      ->type_name("F")
      ->capture_default_str();
  load->add_option("--step", loadOptions.Step, "Seconds each step sends")
      ->type_name("SECONDS")
      ->capture_default_str();
  load->add_option("--sources", loadOptions.Sources, "UDP sources (sockets) sending the requests")
      ->type_name("N")
      ->capture_default_str();
  load->add_flag("--interleaved", loadOptions.Interleaved,
                 "Half the sources ask in interleaved pairs: the server's TX error per step");
  load->add_option("--max-loss", loadOptions.MaxLoss,
                   "Stop after the first step that lost more than this share of its requests")
      ->type_name("PERCENT")
      ->capture_default_str();
  load->add_flag("--allow-public", loadOptions.AllowPublic,
                 "Allow a server outside loopback, private and link-local addresses: only a "
                 "server you run");
  load->add_flag("--json", loadOptions.Json, "Print one JSON object instead of the table");
  load->add_option("--csv", loadOptions.CsvPath, "Write one CSV row per step")->type_name("FILE");
  load->add_flag("--quiet", loadOptions.Quiet, "No progress lines");

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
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

  if (run->parsed()) {
    options.Command = TCommand::Run;
  } else if (version->parsed()) {
    options.Command = TCommand::Version;
    options.Version.Port = versionHostPort.value_or(options.Version.Port);
  } else if (clockSequence->parsed()) {
    options.Command = TCommand::ClockSequence;
  } else if (check->parsed()) {
    options.Command = TCommand::Check;
  } else if (load->parsed()) {
    options.Command = TCommand::Load;
    loadOptions.Port = loadHostPort.value_or(loadOptions.Port);
  }
  return {options, ExitSuccess};
}
