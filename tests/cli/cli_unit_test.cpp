// Pieces of ntpprobe-cli that need no server: the progress bar, the command line and the
// exit codes.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "check_report.h"
#include "cli_options.h"
#include "clock_report.h"
#include "commands.h"
#include "no_names_resolver.h"
#include "ntpprobe_version.h"
#include "progress_bar.h"
#include "scripted_clock.h"
#include "server_argument.h"

namespace {

TEST(ProgressBar, RedrawsOncePerPercentAndClearsItsLine) {
  std::ostringstream out;
  TProgressBar bar(out, 2500);
  for (int done = 1; done <= 2500; ++done) bar.Update(done);
  const std::string drawn = out.str();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 101);
  EXPECT_NE(drawn.find("[" + std::string(40, '#') + "] 2500/2500 calls"), std::string::npos);
  bar.Finish();
  const std::string cleared = out.str().substr(drawn.size());
  EXPECT_EQ(cleared.front(), '\r');
  EXPECT_EQ(cleared.back(), '\r');
  EXPECT_EQ(cleared.find_first_not_of(" \r"), std::string::npos);
  EXPECT_FALSE(ShouldShowProgress(true));
}

// The command line's outcome and what it printed, for arguments after the program name.
struct TParsed {
  TParseOutcome Outcome;
  std::string Out;
  std::string Err;
};

TParsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "ntpprobe-cli");
  std::ostringstream out, err;
  TParseOutcome outcome = ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  return {std::move(outcome), out.str(), err.str()};
}

TCliOptions ParseOk(std::vector<const char*> args) {
  const TParsed parsed = Parse(std::move(args));
  EXPECT_TRUE(parsed.Outcome.Options) << parsed.Err;
  return parsed.Outcome.Options.value_or(TCliOptions{});
}

TEST(CommandLine, OptionsReachTheCommands) {
  const TCliOptions run = ParseOk({"run", "ref.example", "10.0.0.1", "--port", "1234", "--json",
                                   "--csv", "a.csv", "--png", "b.png", "--quiet"});
  EXPECT_EQ(run.Command, TCommand::Run);
  EXPECT_EQ(run.Run.Reference, "ref.example");
  EXPECT_EQ(run.Run.Server, "10.0.0.1");
  EXPECT_EQ(run.Run.Port, 1234);
  EXPECT_TRUE(run.Run.Json);
  EXPECT_EQ(run.Run.CsvPath, "a.csv");
  EXPECT_EQ(run.Run.PngPath, "b.png");
  EXPECT_TRUE(run.Run.Quiet);

  const TCliOptions plain = ParseOk({"run", "a", "b"});
  EXPECT_EQ(plain.Run.Port, 123);
  EXPECT_EQ(plain.Run.Calls, 2500);
  EXPECT_EQ(ParseOk({"run", "a", "b", "--calls", "2"}).Run.Calls, 2);
  EXPECT_FALSE(plain.Run.Json);
  EXPECT_FALSE(plain.Run.Quiet);

  const TCliOptions version = ParseOk({"version", "h", "--port", "65535"});
  EXPECT_EQ(version.Command, TCommand::Version);
  EXPECT_EQ(version.Version.Host, "h");
  EXPECT_EQ(version.Version.Port, 65535);

  EXPECT_FALSE(version.Version.Json);
  EXPECT_TRUE(ParseOk({"version", "h", "--json"}).Version.Json);

  const TCliOptions clock = ParseOk({"clock-sequence"});
  EXPECT_EQ(clock.Command, TCommand::ClockSequence);
  EXPECT_EQ(clock.ClockSequence.Clock, "realtime");
  EXPECT_EQ(clock.ClockSequence.Threads, 0);
  EXPECT_FALSE(clock.ClockSequence.AllCpus);
  EXPECT_EQ(clock.ClockSequence.Readings, 100'000'001);
  EXPECT_FALSE(clock.ClockSequence.Json);
  const TCliOptions warp = ParseOk(
      {"clock-sequence", "--clock", "all", "--threads", "3", "--readings", "2147483647", "--json"});
  EXPECT_EQ(warp.ClockSequence.Clock, "all");
  EXPECT_EQ(warp.ClockSequence.Threads, 3);
  EXPECT_EQ(warp.ClockSequence.Readings, 2'147'483'647);
  EXPECT_TRUE(warp.ClockSequence.Json);
  EXPECT_TRUE(ParseOk({"clock-sequence", "--all-cpus"}).ClockSequence.AllCpus);
}

TEST(ServerArgument, HostPortBracketsAndBareIPv6) {
  const struct {
    const char* Text;
    std::optional<TServerArgument> Server;
  } cases[] = {
      {"ntp.example", TServerArgument{"ntp.example", std::nullopt}},
      {"ntp.example:1234", TServerArgument{"ntp.example", 1234}},
      {"192.0.2.1:65535", TServerArgument{"192.0.2.1", 65535}},
      {"[::1]:123", TServerArgument{"::1", 123}},
      {"[2001:db8::1]:1", TServerArgument{"2001:db8::1", 1}},
      {"[::1]", TServerArgument{"::1", std::nullopt}},
      {"::1", TServerArgument{"::1", std::nullopt}},
      {"2001:db8::123", TServerArgument{"2001:db8::123", std::nullopt}},
      // No host: nothing to ask, whatever the resolver would make of it.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"[ ]", std::nullopt},
      {" :123", std::nullopt},
      {"[  ]:123", std::nullopt},
      {"host:0", std::nullopt},
      {"host:65536", std::nullopt},
      {"host:", std::nullopt},
      {"host:+12", std::nullopt},
      {"host: 12", std::nullopt},
      {"host:0x7b", std::nullopt},
      {"host:000123", std::nullopt},
      {":123", std::nullopt},
      {"[::1]:", std::nullopt},
      {"[::1]123", std::nullopt},
      {"[::1", std::nullopt},
      {"::1]", std::nullopt},
      {"[]:123", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseServerArgument(c.Text);
    ASSERT_EQ(parsed.has_value(), c.Server.has_value()) << '"' << c.Text << '"';
    if (!parsed) continue;
    EXPECT_EQ(parsed->Host, c.Server->Host) << c.Text;
    EXPECT_EQ(parsed->Port, c.Server->Port) << c.Text;
  }
}

TEST(CommandLine, ServersCarryTheirOwnPortsOverTheDefault) {
  const TCliOptions run = ParseOk({"run", "[::1]:1230", "ntp.example", "--port", "999"});
  EXPECT_EQ(run.Run.Reference, "::1");
  EXPECT_EQ(run.Run.ReferencePort, 1230);
  EXPECT_EQ(run.Run.Server, "ntp.example");
  EXPECT_EQ(run.Run.ServerPort, std::nullopt);
  EXPECT_EQ(run.Run.Port, 999);

  const TCliOptions version = ParseOk({"version", "--port", "999", "ntp.example:4460"});
  EXPECT_EQ(version.Version.Host, "ntp.example");
  EXPECT_EQ(version.Version.Port, 4460);
}

TEST(CommandLine, BadUsageExitsTwoHelpAndVersionZero) {
  const struct {
    std::vector<const char*> Args;
    int ExitCode;
  } cases[] = {
      {{}, ExitBadUsage},
      {{"frobnicate"}, ExitBadUsage},
      {{"run", "a"}, ExitBadUsage},
      {{"run", "a", "b", "c"}, ExitBadUsage},
      {{"run", "a", "b", "--port", "0"}, ExitBadUsage},
      {{"run", "a", "b", "--port", "65536"}, ExitBadUsage},
      {{"run", "a", "b", "--port", "x"}, ExitBadUsage},
      {{"run", "a:0", "b"}, ExitBadUsage},
      {{"run", "a", "[::1"}, ExitBadUsage},
      {{"run", "", "b"}, ExitBadUsage},
      {{"run", "a", "  "}, ExitBadUsage},
      {{"version", " "}, ExitBadUsage},
      {{"version", "h:99999"}, ExitBadUsage},
      {{"run", "a", "b", "--csv"}, ExitBadUsage},
      {{"run", "a", "b", "--bogus"}, ExitBadUsage},
      {{"version"}, ExitBadUsage},
      {{"run", "a", "b", "--calls", "1"}, ExitBadUsage},
      {{"run", "a", "b", "--calls", "2501"}, ExitBadUsage},
      {{"clock-sequence", "now"}, ExitBadUsage},
      {{"clock-sequence", "--clock", "utc"}, ExitBadUsage},
      {{"clock-sequence", "--clock"}, ExitBadUsage},
      {{"clock-sequence", "--threads", "0"}, ExitBadUsage},
      {{"clock-sequence", "--threads", "1025"}, ExitBadUsage},
      {{"clock-sequence", "--threads", "2", "--all-cpus"}, ExitBadUsage},
      {{"clock-sequence", "--readings", "0"}, ExitBadUsage},
      {{"clock-sequence", "--readings", "2147483648"}, ExitBadUsage},
      {{"clock-sequence", "--readings", "1e3"}, ExitBadUsage},
      {{"--help"}, ExitSuccess},
      {{"run", "--help"}, ExitSuccess},
      {{"version", "--help"}, ExitSuccess},
      {{"clock-sequence", "--help"}, ExitSuccess},
      {{"--version"}, ExitSuccess},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = c.Args;
    args.insert(args.begin(), "ntpprobe-cli");
    std::ostringstream out, err;
    const TParseOutcome parsed =
        ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err);
    const std::string joined = args.size() > 1 ? args[1] : "";
    EXPECT_FALSE(parsed.Options) << joined;
    EXPECT_EQ(parsed.ExitCode, c.ExitCode) << joined;
    if (c.ExitCode == ExitBadUsage) {
      EXPECT_FALSE(err.str().empty()) << joined;
    } else {
      EXPECT_FALSE(out.str().empty()) << joined;
    }
  }
}

// The program's own options: --version is its version alone, the help's usage line names the
// command as required, and a line without a command is bad usage.
TEST(CommandLine, TheProgramsOwnOptions) {
  const TParsed version = Parse({"--version"});
  EXPECT_EQ(version.Out, std::string(NtpprobeVersion) + "\n");
  EXPECT_EQ(version.Outcome.ExitCode, ExitSuccess);
  const TParsed help = Parse({"--help"});
  EXPECT_NE(help.Out.find("Usage: ntpprobe-cli [OPTIONS] SUBCOMMAND\n"), std::string::npos)
      << help.Out;
  const TParsed none = Parse({});
  EXPECT_FALSE(none.Outcome.Options);
  EXPECT_EQ(none.Outcome.ExitCode, ExitBadUsage);
  EXPECT_EQ(none.Err.rfind("A subcommand is required\n", 0), 0u) << none.Err;
}

TEST(CommandLine, UsageErrorsQuoteWhatWasTypedAsPlainText) {
  for (const char* command : {"run", "check"}) {
    const TParsed parsed = Parse({command, "a", "b", "\x1B[31mX"});
    EXPECT_FALSE(parsed.Outcome.Options) << command;
    const std::string said = parsed.Out + parsed.Err;
    EXPECT_NE(said.find("\xEF\xBF\xBD[31mX"), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1B'), std::string::npos) << said;
  }
}

TEST(ClockSequenceCommand, BackwardsStepPrintsTheFailureLinesAndExitsThree) {
  // 2009-12-14 00:05:37 UTC in 100-ns units since 1601.
  const std::int64_t start = 129'052'227'370'000'000;
  TScriptedClock clock{{start, start + 10, start + 9}};
  std::ostringstream out;
  EXPECT_EQ(ClockSequenceCommand(clock, out), ExitClockBackwards);
  EXPECT_EQ(out.str(),
            "Clock sequence test\n"
            "  start st  2009-12-14 00:05:37\n"
            "Clock sequence test failed\n"
            "Clock sequence:\n"
            "    1 iterations\n"
            "    -0.0001 ms\n");
  EXPECT_EQ(ClockSequenceExitCode(true), ExitSuccess);
}

TEST(CheckCommandLine, OptionsAndRangesReachTheCheck) {
  const TCliOptions check =
      ParseOk({"check", "ref", "[::1]:4123", "--port", "1123", "--calls", "100", "--warn-tx-rx",
               "50", "--crit-tx-rx", "@10:20", "--warn-offset", "~:5", "--crit-offset", "-1:1",
               "--warn-stale", "3:", "--crit-stale", ":7"});
  EXPECT_EQ(check.Command, TCommand::Check);
  const TCheckOptions& c = check.Check;
  EXPECT_EQ(c.Reference, "ref");
  EXPECT_EQ(c.Server, "::1");
  EXPECT_EQ(c.Port, 1123);
  EXPECT_EQ(c.ReferencePort, std::nullopt);
  EXPECT_EQ(c.ServerPort, 4123);
  EXPECT_EQ(c.Calls, 100);
  const TCheckThresholds& t = c.Thresholds;
  ASSERT_TRUE(t.WarnTxRx && t.CritTxRx && t.WarnOffset && t.CritOffset && t.WarnStale &&
              t.CritStale);
  EXPECT_EQ(t.WarnTxRx->Text, "50");
  EXPECT_TRUE(t.CritTxRx->AlertInside);
  EXPECT_TRUE(t.WarnOffset->StartUnbounded);
  EXPECT_EQ(t.CritOffset->Start, -1);
  EXPECT_TRUE(t.WarnStale->EndUnbounded);
  EXPECT_EQ(t.CritStale->End, 7);

  const TCliOptions plain = ParseOk({"check", "ref", "srv"});
  EXPECT_EQ(plain.Check.Calls, 2500);
  EXPECT_EQ(plain.Check.Port, 123);
  const TCheckThresholds& none = plain.Check.Thresholds;
  EXPECT_FALSE(none.WarnTxRx || none.CritTxRx || none.WarnOffset || none.CritOffset ||
               none.WarnStale || none.CritStale);
}

TEST(CheckCommandLine, BadUsageIsUnknownOnStdoutWithExitThree) {
  const struct {
    std::vector<const char*> Args;
    const char* Says;
  } cases[] = {
      {{"check", "ref"}, "SERVER is required"},
      {{"check", "ref", "srv", "extra"}, "extra"},
      {{"check", "ref", "srv:0"}, "HOST:PORT"},
      {{"check", "", "srv"}, "HOST:PORT"},
      {{"check", "ref", "   "}, "HOST:PORT"},
      {{"check", "ref", "srv", "--calls", "1"}, "--calls"},
      {{"check", "ref", "srv", "--calls", "2501"}, "--calls"},
      {{"check", "ref", "srv", "--warn-tx-rx", "10:5"}, "start is greater than end"},
      {{"check", "ref", "srv", "--crit-offset", "abc"}, "'abc' is not a number"},
      {{"check", "ref", "srv", "--warn-stale", ""}, "'' is not a number"},
      {{"check", "ref", "srv", "--crit-stale", "@"}, "is not a number"},
      {{"check", "ref", "srv", "--crit-stale", "1:2:3"}, "'2:3' is not a number"},
      {{"check", "ref", "srv", "--warn-tx-rx"}, "--warn-tx-rx"},
      {{"check", "ref", "srv", "--bogus"}, "--bogus"},
  };
  for (const auto& c : cases) {
    const TParsed parsed = Parse(c.Args);
    EXPECT_FALSE(parsed.Outcome.Options) << c.Says;
    EXPECT_EQ(parsed.Outcome.ExitCode, 3) << c.Says;
    EXPECT_EQ(parsed.Out.rfind("NTPPROBE UNKNOWN - ", 0), 0u) << parsed.Out;
    EXPECT_NE(parsed.Out.find(c.Says), std::string::npos) << parsed.Out;
    EXPECT_EQ(parsed.Out.find('\n'), parsed.Out.size() - 1) << parsed.Out;  // one line
    EXPECT_EQ(parsed.Err, "");
  }
}

TEST(ThresholdRange, AlertsOutsideOrInsideAsTheSyntaxSays) {
  const struct {
    const char* Text;
    double Value;
    bool Alerts;
  } cases[] = {
      {"10", -0.5, true},    {"10", 0, false},      {"10", 10, false},    {"10", 10.01, true},
      {"10:", 9.9, true},    {"10:", 10, false},    {"10:", 1e9, false},  {"~:10", -1e9, false},
      {"~:10", 10, false},   {"~:10", 10.5, true},  {"10:20", 9, true},   {"10:20", 15, false},
      {"10:20", 20, false},  {"10:20", 21, true},   {"@10:20", 9, false}, {"@10:20", 10, true},
      {"@10:20", 20, true},  {"@10:20", 21, false}, {"-5:-1", -3, false}, {"-5:-1", 0, true},
      {":2.5", 2.5, false},  {":2.5", -0.1, true},  {"@0", 0, true},      {"@0", 1, false},
      {"~:", -1e300, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseThresholdRange(c.Text).Alerts(c.Value), c.Alerts) << c.Text << " at " << c.Value;
  }
  EXPECT_THROW(ParseThresholdRange("-1"), std::invalid_argument);  // 0:-1
  EXPECT_THROW(ParseThresholdRange("inf"), std::invalid_argument);
  EXPECT_THROW(ParseThresholdRange("1,5"), std::invalid_argument);
}

TEST(CheckReport, StatusFromTheThresholdsAndTheLine) {
  const TCheckValues values{40.04, 90.06, -3.0, 43.25, 2, 1, std::nullopt, std::nullopt};
  EXPECT_EQ(values.LargerOffsetUs(), 43.25);
  EXPECT_EQ(values.StaleAndKissOfDeath(), 3);

  TCheckThresholds thresholds;
  EXPECT_EQ(JudgeCheck(values, thresholds), CheckOk);
  thresholds.WarnStale = ParseThresholdRange("2");  // 3 replies
  EXPECT_EQ(JudgeCheck(values, thresholds), CheckWarning);
  thresholds.CritOffset = ParseThresholdRange("43.2");
  EXPECT_EQ(JudgeCheck(values, thresholds), CheckCritical);
  thresholds.CritOffset = ParseThresholdRange("43.25");
  thresholds.CritTxRx = ParseThresholdRange("@90:");
  EXPECT_EQ(JudgeCheck(values, thresholds), CheckCritical);

  EXPECT_EQ(CheckResultLine(CheckCritical, "ntp|1.example", values, thresholds),
            "NTPPROBE CRITICAL - test server ntp/1.example: TX-RX p99 90.1us, RX offset -3.0us, "
            "TX offset 43.2us, stale 2, KoD 1 | tx_rx_median=40.040us;;;; "
            "tx_rx_p99=90.060us;;@90:;; rx_offset=-3.000us;;43.25;; tx_offset=43.250us;;43.25;; "
            "stale=2;2;;0; kod=1;;;0;");
  EXPECT_EQ(CheckProblemLine(CheckUnknown, "bad\nthing\x1B"),
            "NTPPROBE UNKNOWN - bad\xEF\xBF\xBDthing\xEF\xBF\xBD");
}

TEST(CheckCommand, UnresolvableReferenceIsCriticalNamingIt) {
  const THostResolver failing = NoNamesResolver();
  for (const char* server : {"127.0.0.1", "gone.invalid"}) {
    TCheckOptions options;
    options.Reference = "no.such.host.invalid";
    options.Server = server;
    std::ostringstream out;
    EXPECT_EQ(CheckCommand(options, out, failing), CheckCritical);
    EXPECT_EQ(out.str(),
              "NTPPROBE CRITICAL - reference server no.such.host.invalid: Socket Error # 11001 "
              "Host not found.\n");
  }
}

TEST(ClockSequenceCommand, ChoicesThisSystemCannotGiveAreBadUsage) {
  const struct {
    TClockSequenceOptions Options;
    const char* Message;
  } cases[] = {
      {{.Threads = 100'000}, "clock-sequence: --threads 100000: only "},
      {{.Clock = "utc"}, "clock-sequence: unknown clock utc\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(ClockSequenceCommand(c.Options, out, err), ExitBadUsage) << c.Message;
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().substr(0, std::string(c.Message).size()), c.Message);
  }
}

TEST(ClockReport, SingleClockLinesAndJson) {
  const TSingleClockOutcome failed{
      TClockId::Monotonic, 12'000'000'345, {false, 7, 12'000'000'400, 12'000'000'189}};
  EXPECT_EQ(SingleClockTitle(failed.Clock), "Clock sequence test: monotonic");
  EXPECT_EQ(SingleClockStartLine(failed.Start), "  start st  12.000000345 s");
  EXPECT_EQ(SingleClockVerdictLines(failed),
            (std::vector<std::string>{"Clock sequence test failed",
                                      "Clock sequence:", "    7 iterations", "    -0.000211 ms"}));
  EXPECT_EQ(SingleClockJson(failed).dump(),
            R"({"clock":"monotonic","passed":false,"readings":7,"start_ns":12000000345,)"
            R"("step":{"before_ns":12000000400,"after_ns":12000000189,"step_ns":-211}})");

  const TSingleClockOutcome passed{TClockId::Tai, 5, {true, 100, 900, 900}};
  EXPECT_EQ(
      SingleClockVerdictLines(passed),
      (std::vector<std::string>{"Clock sequence test passed", "Clock sequence: 100 iterations"}));
  EXPECT_EQ(SingleClockJson(passed).dump(),
            R"({"clock":"tai","passed":true,"readings":100,"start_ns":5,"step":null})");
}

TEST(ClockReport, WarpLinesAndJson) {
  TWarpOutcome outcome{TClockId::Realtime, {}};
  outcome.Result.Threads = {{0, 500, 0.5}, {3, 2, 0.25}};
  outcome.Result.Warp = TClockWarp{0, 3, 1'800'000'000'000'001'000, 1'800'000'000'000'000'500};
  EXPECT_EQ(WarpTitle(outcome.Clock, {0, 3}), "Clock warp test: realtime, 2 threads on CPUs 0, 3");
  EXPECT_EQ(WarpTitle(TClockId::Boottime, {1}), "Clock warp test: boottime, 1 thread on CPU 1");
  EXPECT_EQ(WarpVerdictLines(outcome),
            (std::vector<std::string>{
                "Clock warp test failed",
                "  CPU 0 published 1800000000.000001000 s, then CPU 3 read 1800000000.000000500 s",
                "    -0.000500 ms", "  CPU 0: 500 readings, 1000 readings/s",
                "  CPU 3: 2 readings, 8 readings/s"}));
  EXPECT_EQ(WarpJson(outcome).dump(),
            R"({"clock":"realtime","passed":false,"threads":[)"
            R"({"cpu":0,"readings":500,"readings_per_second":1000},)"
            R"({"cpu":3,"readings":2,"readings_per_second":8}],)"
            R"("warp":{"published_cpu":0,"published_ns":1800000000000001000,"read_cpu":3,)"
            R"("read_ns":1800000000000000500,"step_ns":-500}})");

  outcome.Result.Warp.reset();
  EXPECT_EQ(WarpVerdictLines(outcome)[0], "Clock warp test passed");
  EXPECT_EQ(WarpJson(outcome)["warp"], nullptr);
  EXPECT_EQ(WarpJson(outcome)["passed"], true);
}

TEST(RunCommand, HostNotFoundNamesTheServerAndExitsOne) {
  const THostResolver failing = NoNamesResolver();
  TRunOptions options;
  options.Reference = "no.such.host.invalid";
  options.Server = "127.0.0.1";
  options.Quiet = true;
  std::ostringstream out, err;
  EXPECT_EQ(RunCommand(options, out, err, failing), ExitRuntimeError);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "ntpprobe-cli: reference server no.such.host.invalid: Socket Error # 11001 Host not "
            "found.\n");

  TVersionOptions version{"no.such.host.invalid", 123};
  std::ostringstream versionOut, versionErr;
  EXPECT_EQ(VersionCommand(version, versionOut, versionErr, failing), ExitRuntimeError);
  EXPECT_EQ(versionErr.str(),
            "ntpprobe-cli: server no.such.host.invalid: Socket Error # 11001 Host not found.\n");
}

}  // namespace

// check --nts: the certificate's days left against the two thresholds (fewer than N alerts),
// and CRITICAL whatever the days when no reply was authenticated or the certificate expired.
TEST(CheckReport, NtsJudgesTheCertificateDaysAndTheAuthenticatedReplies) {
  const struct {
    int DaysLeft;
    int AuthenticReplies;
    TCheckStatus Status;
  } cases[] = {
      {60, 2500, CheckOk},     {28, 2500, CheckOk},      {27, 2500, CheckWarning},
      {7, 2500, CheckWarning}, {6, 2500, CheckCritical}, {-1, 2500, CheckCritical},
      {60, 0, CheckCritical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.DaysLeft) + " days, " + std::to_string(c.AuthenticReplies));
    TNtsLinkReport nts;
    nts.CertificateDaysLeft = c.DaysLeft;
    nts.AuthenticReplies = c.AuthenticReplies;
    TCheckValues values{};
    values.Nts = nts;
    EXPECT_EQ(JudgeCheck(values, TCheckThresholds{}), c.Status);
  }
  // Expired is CRITICAL also with both thresholds at 0.
  TCheckValues expired{};
  expired.Nts = TNtsLinkReport{};
  expired.Nts->AuthenticReplies = 1;
  expired.Nts->CertificateDaysLeft = -1;
  TCheckThresholds none{};
  none.WarnCertDays = none.CritCertDays = 0;
  EXPECT_EQ(JudgeCheck(expired, none), CheckCritical);
}
