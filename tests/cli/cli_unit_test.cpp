// Pieces of ntpprobe-cli that need no server: exact arithmetic, reply checks, statistics,
// text safety, the error text, the progress bar, the command line and the exit codes.
#include <gtest/gtest.h>

#include <sstream>

#include "cli_options.h"
#include "commands.h"
#include "exact_values.h"
#include "progress_bar.h"
#include "reply_quality.h"
#include "summary_stats.h"
#include "text_output.h"

namespace {

TNTPTimestamp Stamp(std::uint32_t seconds, std::uint32_t fraction) {
  TNTPTimestamp stamp;
  StoreBigEndian32(seconds, stamp.Seconds.data());
  StoreBigEndian32(fraction, stamp.Fraction.data());
  return stamp;
}

TEST(ExactValues, DifferencesAreExactNanosecondsOfEraZeroTimestamps) {
  struct TCase {
    TNTPTimestamp A, B;
    std::int64_t ExpectedNs;
  } cases[] = {
      {Stamp(100, 0), Stamp(99, 0), 1'000'000'000},
      {Stamp(0, 0x8000'0000), Stamp(0, 0), 500'000'000},
      {Stamp(7, 0), Stamp(6, 0x8000'0000), 500'000'000},
      {Stamp(0, 0), Stamp(0, 0x8000'0000), -500'000'000},
      {Stamp(5, 1), Stamp(5, 0), 0},        // 0.23 ns
      {Stamp(5, 3), Stamp(5, 0), 1},        // 0.70 ns
      {Stamp(5, 0), Stamp(5, 3), -1},       // -0.70 ns
      {Stamp(5, 128), Stamp(5, 0), 30},     // 29.8 ns
      {Stamp(5, 4295), Stamp(5, 0), 1000},  // 999.99 ns
      // A missing reply (zeros) against a 2026 time: no wrap, whole seconds since 1900.
      {Stamp(0xEF00'0000, 0), Stamp(0, 0), std::int64_t{0xEF00'0000} * 1'000'000'000},
      {Stamp(0, 0), Stamp(0xEF00'0000, 0), -std::int64_t{0xEF00'0000} * 1'000'000'000},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(NTPDifferenceNs(c.A, c.B), c.ExpectedNs) << c.ExpectedNs;
  }
}

TEST(ExactValues, OffsetFromTheReferenceMidTimeKeepsTheHalfUnit) {
  EXPECT_EQ(NTPOffsetFromMidNs(Stamp(10, 0), Stamp(9, 0), Stamp(10, 0)), 500'000'000);
  EXPECT_EQ(NTPOffsetFromMidNs(Stamp(9, 0), Stamp(9, 0), Stamp(10, 0)), -500'000'000);
  // Mid time 1.5 units past 9 s: the stamp 2 units past 9 s is 0.5 units (0.12 ns) later.
  EXPECT_EQ(NTPOffsetFromMidNs(Stamp(9, 2), Stamp(9, 1), Stamp(9, 2)), 0);
  EXPECT_EQ(NTPOffsetFromMidNs(Stamp(9, 4295 * 2), Stamp(9, 0), Stamp(9, 4295 * 2)), 1000);
  // The largest distance era 0 allows, against a reference that never answered.
  EXPECT_EQ(NTPOffsetFromMidNs(Stamp(0, 0), Stamp(0xFFFF'FFFF, 0xFFFF'FFFF),
                               Stamp(0xFFFF'FFFF, 0xFFFF'FFFF)),
            -4'294'967'296'000'000'000);
  EXPECT_EQ(NTPOffsetFromMidNs(Stamp(0xFFFF'FFFF, 0xFFFF'FFFF), Stamp(0, 0), Stamp(0, 0)),
            4'294'967'296'000'000'000);
}

TEST(ExactValues, AddFillsOneSlotFromTheCallRecord) {
  TNTPPacket request{};
  TNTPPacket ref{};
  ref.ReceiveTimestamp = Stamp(1000, 0);
  ref.TransmitTimestamp = Stamp(1000, 0x4000'0000);  // mid: 1000.125 s
  TNTPPacket test{};
  test.ReceiveTimestamp = Stamp(1000, 0x2000'0000);   // 1000.125 s
  test.TransmitTimestamp = Stamp(1000, 0x3000'0000);  // 1000.1875 s
  const TCallRecord call{7,   {1'700'000'000, 123'456'789}, {1'700'000'001, 4'000}, request, ref,
                         test};

  TExactValues exact;
  exact.Add(call);
  EXPECT_EQ(exact.ServerDiffNs[7], 62'500'000);
  EXPECT_EQ(exact.RXOffsetNs[7], 0);
  EXPECT_EQ(exact.TXOffsetNs[7], 62'500'000);
  EXPECT_EQ(exact.ClientDiffNs[7], 876'547'211);
  for (int i = 0; i < SampleCount; ++i) EXPECT_EQ(exact.Stored[i], i == 7) << i;
}

TEST(ReplyQuality, StaleAndKissOfDeathReplies) {
  TNTPPacket request{};
  request.TransmitTimestamp = Stamp(3'900'000'000, 0x1234'0000);
  TNTPPacket fresh{};
  fresh.Stratum = 2;
  fresh.OriginateTimestamp = request.TransmitTimestamp;
  TNTPPacket late = fresh;
  late.OriginateTimestamp = Stamp(3'900'000'000, 0x1233'0000);
  TNTPPacket kiss = fresh;
  kiss.Stratum = 0;
  kiss.ReferenceIdentifier = {'R', 'A', 'T', 'E'};
  TNTPPacket lateKiss = kiss;
  lateKiss.OriginateTimestamp = late.OriginateTimestamp;
  const TNTPPacket none{};  // nothing ever received: zeros, stratum 0

  struct TCase {
    const char* Name;
    const TNTPPacket& Reply;
    bool Stale, Kiss;
  } cases[] = {{"fresh", fresh, false, false},
               {"late", late, true, false},
               {"kiss", kiss, false, true},
               {"late kiss", lateKiss, true, false},
               {"none", none, true, false}};
  TReplyCounts counts;
  for (const TCase& c : cases) {
    EXPECT_EQ(IsStaleReply(request, c.Reply), c.Stale) << c.Name;
    EXPECT_EQ(IsKissOfDeath(request, c.Reply), c.Kiss) << c.Name;
    counts.Add(request, c.Reply);
  }
  EXPECT_EQ(counts.Stale, 3);
  EXPECT_EQ(counts.KissOfDeath, 1);
  EXPECT_EQ(counts.KissCodes, std::set<std::string>{"RATE"});

  TNTPPacket oddKiss = kiss;
  oddKiss.ReferenceIdentifier = {'D', 0x1B, 0xC3, 'Y'};
  EXPECT_EQ(KissCode(oddKiss), "D??Y");
}

TEST(SummaryStats, NearestRankStatistics) {
  const double five[] = {5, 1, 3, 2, 4};
  const TSummaryStats s = Summarise(five);
  EXPECT_EQ(s.Min, 1);
  EXPECT_EQ(s.Median, 3);
  EXPECT_EQ(s.P99, 5);
  EXPECT_EQ(s.Max, 5);

  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);
  const TSummaryStats h = Summarise(hundred);
  EXPECT_EQ(h.Median, 50);
  EXPECT_EQ(h.P99, 99);

  const TSummaryStats none = Summarise({});
  EXPECT_EQ(none.Max, 0);
}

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
