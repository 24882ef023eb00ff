// Pieces of ntpprobe-cli that need no server: the error text, the progress bar, the command
// line and the exit codes.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_options.h"
#include "commands.h"
#include "progress_bar.h"
#include "text_output.h"

namespace {

TEST(TextOutput, ErrorBoxTextFollowsTheFullStopRule) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"Socket Error # 11001\r\nHost not found.", "Socket Error # 11001\nHost not found."},
      {"Socket Error # 13\r\nPermission denied", "Socket Error # 13\nPermission denied."},
      {"Socket Error # 4711\r\n", "Socket Error # 4711\n"},
      {"one\rtwo\r\nthree", "one\ntwo\nthree."},
      {"Done!", "Done!"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.In), c.Out) << c.In;
}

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

TCliOptions ParseOk(std::vector<const char*> args) {
  args.insert(args.begin(), "ntpprobe-cli");
  std::ostringstream out, err;
  const TParseOutcome parsed =
      ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  EXPECT_TRUE(parsed.Options) << err.str();
  return parsed.Options.value_or(TCliOptions{});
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
  EXPECT_FALSE(plain.Run.Json);
  EXPECT_FALSE(plain.Run.Quiet);

  const TCliOptions version = ParseOk({"version", "h", "--port", "65535"});
  EXPECT_EQ(version.Command, TCommand::Version);
  EXPECT_EQ(version.Version.Host, "h");
  EXPECT_EQ(version.Version.Port, 65535);

  EXPECT_EQ(ParseOk({"clock-sequence"}).Command, TCommand::ClockSequence);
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
      {{"run", "a", "b", "--csv"}, ExitBadUsage},
      {{"run", "a", "b", "--bogus"}, ExitBadUsage},
      {{"version"}, ExitBadUsage},
      {{"clock-sequence", "now"}, ExitBadUsage},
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

// A clock that returns the readings it is given, then the last one for ever.
struct TScriptedClock {
  std::vector<std::int64_t> Readings;
  std::size_t Next = 0;
  std::int64_t operator()() {
    return Readings[Next < Readings.size() ? Next++ : Readings.size() - 1];
  }
};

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

TEST(RunCommand, HostNotFoundIsTheErrorBoxTextAndExitOne) {
  const TIPv4Resolver failing = [](const std::string&) { return std::optional<std::uint32_t>{}; };
  TRunOptions options;
  options.Reference = "no.such.host.invalid";
  options.Server = "127.0.0.1";
  options.Quiet = true;
  std::ostringstream out, err;
  EXPECT_EQ(RunCommand(options, out, err, failing), ExitRuntimeError);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "Socket Error # 11001\nHost not found.\n");

  TVersionOptions version{"no.such.host.invalid", 123};
  std::ostringstream versionOut, versionErr;
  EXPECT_EQ(VersionCommand(version, versionOut, versionErr, failing), ExitRuntimeError);
  EXPECT_EQ(versionErr.str(), "Socket Error # 11001\nHost not found.\n");
}

}  // namespace
