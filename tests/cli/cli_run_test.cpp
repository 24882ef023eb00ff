// The real ntpprobe-cli binary against two loopback responders that answer with a known
// pattern: the JSON, CSV and PNG outputs, the reply checks, the exit codes and the progress
// bar.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>

#include "cli_process.h"
#include "clocks.h"
#include "commands.h"
#include "csv_report.h"
#include "no_names_resolver.h"
#include "ntp_responder.h"
#include "ntpprobe_version.h"
#include "run_analysis.h"

#ifdef NTPPROBE_TEST_PNG_WITH_QT
#include <QImage>
#endif

using nlohmann::json;

namespace {

constexpr std::int64_t Microsecond = 1'000;
constexpr std::int64_t Millisecond = 1'000'000;
// The reference server answers as if 10 ms had passed, and spends 20 µs on it; its mid
// time is the request's Transmit + 10.010 ms.
constexpr std::int64_t RefReceiveAfterNs = 10 * Millisecond;
constexpr std::int64_t RefTransmitAfterNs = RefReceiveAfterNs + 20 * Microsecond;
constexpr std::int64_t RefMidAfterNs = RefReceiveAfterNs + 10 * Microsecond;
// The test server receives 3 µs after the reference mid time, and spends 500 µs on
// requests of even slots and 1500 µs on odd ones.
constexpr std::int64_t RxOffsetNs = 3 * Microsecond;
std::int64_t ServerDiffNsOfSlot(int slot) {
  return (slot % 2 == 0 ? 500 : 1500) * Microsecond;
}

// Counts the NTP requests a rule sees: request n (from 1) is call n, slot n - 1.
struct TCallCounter {
  std::atomic<int> Calls{0};
};

// Two responders on 127.0.0.1 and 127.0.0.2 with one port, as --port gives both servers one.
struct TResponderPair {
  std::unique_ptr<TNtpResponder> Reference;
  std::unique_ptr<TNtpResponder> Server;
  std::shared_ptr<TCallCounter> ReferenceCalls = std::make_shared<TCallCounter>();
  std::shared_ptr<TCallCounter> ServerCalls = std::make_shared<TCallCounter>();

  TResponderPair() {
    for (int attempt = 0; attempt < 20 && !Server; ++attempt) {
      Reference = std::make_unique<TNtpResponder>("127.0.0.1");
      try {
        Server = std::make_unique<TNtpResponder>("127.0.0.2", Reference->Port());
      } catch (const std::exception&) {
        Reference.reset();
      }
    }
    // A reply held past the 48 ms wait would make its call's slot stale.
    Reference->RaisePriority();
    Server->RaisePriority();
    Reference->SetControlRule(ControlReply("version=\"ntpd 4.2.8p15 reference\""));
    Server->SetControlRule(ControlReply("version=\"chronyd test\""));
    // Each reference reply waits 1 ms, so that every call's request carries its own
    // millisecond and a stale reply can be told from a fresh one.
    Reference->SetNtpRule(ReferenceRule([](int, TNtpReplyPlan&) {}));
    Server->SetNtpRule(ServerRule([](int, TNtpReplyPlan&) {}));
  }

  std::string Port() const { return std::to_string(Reference->Port()); }

  // Patterned replies; tweak may change the plan of a call.
  TResponderRule ReferenceRule(std::function<void(int call, TNtpReplyPlan&)> tweak) {
    return [counter = ReferenceCalls, tweak](const TReceivedRequest& request) {
      const int call = ++counter->Calls;
      TNtpReplyPlan plan;
      plan.Receive = AddNanoseconds(TimestampAt(request.Bytes, 40), RefReceiveAfterNs);
      plan.Transmit = AddNanoseconds(TimestampAt(request.Bytes, 40), RefTransmitAfterNs);
      plan.Delay = std::chrono::milliseconds(1);
      tweak(call, plan);
      return NtpReply(plan)(request);
    };
  }
  TResponderRule ServerRule(std::function<void(int call, TNtpReplyPlan&)> tweak) {
    return [counter = ServerCalls, tweak](const TReceivedRequest& request) {
      const int call = ++counter->Calls;
      const TNTPTimestamp receive =
          AddNanoseconds(TimestampAt(request.Bytes, 40), RefMidAfterNs + RxOffsetNs);
      TNtpReplyPlan plan;
      plan.Receive = receive;
      plan.Transmit = AddNanoseconds(receive, ServerDiffNsOfSlot(call - 1));
      tweak(call, plan);
      return NtpReply(plan)(request);
    };
  }
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ExpectNear(const json& value, double expected, double tolerance, const std::string& what) {
  ASSERT_TRUE(value.is_number()) << what;
  EXPECT_NEAR(value.get<double>(), expected, tolerance) << what;
}

TEST(CliRun, JsonCsvAndPngFollowTheRespondersPattern) {
  TResponderPair servers;
  TTempFolder folder;
  const std::string csvPath = (folder / "run.csv").string();
  const std::string pngPath = (folder / "run.png").string();
  std::vector<std::string> args{"run",          "127.0.0.1", "127.0.0.2", "--port",
                                servers.Port(), "--json",    "--csv",     csvPath};
#ifdef NTPPROBE_TEST_PNG_WITH_QT
  args.insert(args.end(), {"--png", pngPath});
#endif
  // No --quiet: stderr is a file, so no progress bar may appear there.
  const TCliOutcome outcome = RunCliProcess(args);
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_EQ(outcome.Err, "");
  EXPECT_EQ(servers.ReferenceCalls->Calls, SampleCount);
  EXPECT_EQ(servers.ServerCalls->Calls, SampleCount);

  const json j = json::parse(outcome.Out);
  EXPECT_EQ(j["reference"], json({{"host", "127.0.0.1"},
                                  {"port", servers.Reference->Port()},
                                  {"version", "ntpd 4.2.8p15 reference"}}));
  EXPECT_EQ(j["server"]["version"], "chronyd test");
  EXPECT_EQ(j["server"]["host"], "127.0.0.2");
  EXPECT_EQ(j["calls"], SampleCount);
  ASSERT_EQ(j["quick_check"].size(), 5u);
  const char* prefixes[] = {"Ref: ", "Org: ", " RX: ", " TX: ", "Rcv: "};
  for (int k = 0; k < 5; ++k) {
    const std::string line = j["quick_check"][k];
    EXPECT_EQ(line.substr(0, 5), prefixes[k]);
    EXPECT_EQ(line.size(), std::string("Ref: 2026-Dec-16 01:48:01.500000").size()) << line;
  }

  const json& samples = j["samples"];
  const json& analysis = j["analysis"];
  const json& exact = j["exact"];
  for (const char* key : {"send_us", "receive_us", "ref_mid_us", "server_rx_us", "server_tx_us"}) {
    ASSERT_EQ(samples[key].size(), std::size_t{SampleCount}) << key;
    EXPECT_EQ(samples[key][0], 0.0) << key;
  }
  for (const char* key : {"server_diffs", "client_diffs", "rx_offsets", "tx_offsets"}) {
    ASSERT_EQ(analysis[key].size(), std::size_t{SampleCount}) << key;
  }
  for (const char* key :
       {"server_diff_ns", "rx_offset_ns", "tx_offset_ns", "client_diff_ns", "path_delay_ns"}) {
    ASSERT_EQ(exact[key].size(), std::size_t{SampleCount}) << key;
    EXPECT_TRUE(exact[key][0].is_null()) << key;
  }

  for (int i = 1; i < SampleCount; ++i) {
    const std::string at = " at slot " + std::to_string(i);
    const double diffNs = static_cast<double>(ServerDiffNsOfSlot(i));
    // Exact values: the pattern to within the 1-ns rounding.
    ExpectNear(exact["server_diff_ns"][i], diffNs, 1, "server_diff_ns" + at);
    ExpectNear(exact["rx_offset_ns"][i], RxOffsetNs, 1, "rx_offset_ns" + at);
    ExpectNear(exact["tx_offset_ns"][i], RxOffsetNs + diffNs, 1, "tx_offset_ns" + at);
    // The window's values: the same, within the resolution of absolute doubles.
    ExpectNear(analysis["server_diffs"][i], diffNs / 1000, 1.5, "server_diffs" + at);
    ExpectNear(analysis["rx_offsets"][i], RxOffsetNs / 1000.0, 1.5, "rx_offsets" + at);
    ExpectNear(analysis["tx_offsets"][i], (RxOffsetNs + diffNs) / 1000, 1.5, "tx_offsets" + at);
    // Doubles come back exactly: the differences re-form from the stored samples.
    EXPECT_EQ(analysis["server_diffs"][i].get<double>(),
              samples["server_tx_us"][i].get<double>() - samples["server_rx_us"][i].get<double>())
        << at;
    EXPECT_EQ(analysis["client_diffs"][i].get<double>(),
              samples["receive_us"][i].get<double>() - samples["send_us"][i].get<double>())
        << at;
    // The exact client difference lies within the window's readings, which are cut to whole
    // ms; the kernel's stamps (Linux) exclude the client's own scheduling.
    const std::int64_t clientNs = exact["client_diff_ns"][i];
    EXPECT_GE(clientNs, Millisecond) << at;  // the reference waits 1 ms
    EXPECT_LT(clientNs / 1000.0, analysis["client_diffs"][i].get<double>() + 1001.0) << at;
    // The path delay is the test server's own round trip less its TX - RX (which it only
    // wrote): that round trip lies within the call's wait.
    const std::int64_t testRoundTripNs = exact["path_delay_ns"][i].get<std::int64_t>() +
                                         exact["server_diff_ns"][i].get<std::int64_t>();
    EXPECT_GT(testRoundTripNs, 0) << at;
    EXPECT_LT(testRoundTripNs, 48 * Millisecond) << at;
  }
#ifdef __linux__
  const char* stamps = "kernel";
#else
  const char* stamps = "user";
#endif
  EXPECT_EQ(j["summary"]["client_stamps"], json({{"reference", stamps}, {"server", stamps}}));

  EXPECT_EQ(analysis["server_scale"], 2000.0);
  ExpectNear(analysis["server_max"], 1500, 1.5, "server_max");
  std::vector<int> expectedCounts(BinCount, 0);
  expectedCounts[ZeroBinIndex] = 1;           // slot 0
  expectedCounts[ZeroBinIndex + 50] = 1249;   // 500 µs, even slots 2..2498
  expectedCounts[ZeroBinIndex + 150] = 1250;  // 1500 µs, odd slots 1..2499
  EXPECT_EQ(analysis["server_counts"].get<std::vector<int>>(), expectedCounts);
  const auto clientCounts = analysis["client_counts"].get<std::vector<int>>();
  ASSERT_EQ(clientCounts.size(), std::size_t{BinCount});
  EXPECT_EQ(std::accumulate(clientCounts.begin(), clientCounts.end(), 0), SampleCount);
  EXPECT_EQ(analysis["client_scale"].get<double>(),
            ChooseScale(analysis["client_max"].get<double>(), ClientScales));

  const json& summary = j["summary"];
  EXPECT_EQ(summary["values"], "exact");
  ExpectNear(summary["server_diff_us"]["min"], 500, 0.002, "min");
  ExpectNear(summary["server_diff_us"]["median"], 1500, 0.002, "median");
  ExpectNear(summary["server_diff_us"]["p99"], 1500, 0.002, "p99");
  ExpectNear(summary["rx_offset_us"]["max"], 3, 0.002, "rx max");
  EXPECT_EQ(j["stale_replies"], json({{"reference", 0}, {"server", 0}}));
  EXPECT_EQ(j["kod_replies"], json({{"reference", 0}, {"server", 0}}));

  // CSV: the header, one row per slot, and the same doubles as the JSON.
  const std::vector<std::string> rows = SplitLines(ReadWholeFile(csvPath));
  ASSERT_EQ(rows.size(), std::size_t{SampleCount} + 1);
  EXPECT_EQ(rows[0], CsvHeader);
  for (int i : {0, 1, 1234, 2499}) {
    std::vector<std::string> fields;
    std::istringstream row(rows[i + 1]);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 10u) << rows[i + 1];
    EXPECT_EQ(fields[0], std::to_string(i));
    EXPECT_EQ(std::stod(fields[1]), samples["send_us"][i].get<double>());
    EXPECT_EQ(std::stod(fields[5]), samples["server_tx_us"][i].get<double>());
    EXPECT_EQ(std::stod(fields[9]), analysis["tx_offsets"][i].get<double>());
  }

#ifdef NTPPROBE_TEST_PNG_WITH_QT
  const QImage image(QString::fromStdString(pngPath), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 800);
  EXPECT_GE(image.height(), 500);
  EXPECT_LE(image.width(), 4000);
  EXPECT_LE(image.height(), 4000);
  // The charts' lines are drawn: red and blue pixels.
  int red = 0, blue = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
      if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;
    }
  }
  EXPECT_GT(red, 500);
  EXPECT_GT(blue, 100);
#endif
}

// A copy of the program alone in a folder has no chart renderer module beside it or in an
// installed tree: --png then names the package that brings it, in one line, before any
// request is sent.
TEST(CliRun, PngWithoutTheChartRendererNamesItsPackageAndExitsTwo) {
  TResponderPair servers;
  TTempFolder folder;
  const std::filesystem::path program = folder / "ntpprobe-cli";
  std::filesystem::copy_file(NTPPROBE_CLI_PATH, program);
  const std::string pngPath = (folder / "run.png").string();
  const TCliOutcome outcome =
      RunCliProgram(program.string(),
                    {"run", "127.0.0.1", "127.0.0.2", "--port", servers.Port(), "--png", pngPath});
  EXPECT_EQ(outcome.ExitCode, 2);
  EXPECT_NE(outcome.Err.find("package ntpprobe "), std::string::npos) << outcome.Err;
  EXPECT_EQ(std::count(outcome.Err.begin(), outcome.Err.end(), '\n'), 1) << outcome.Err;
  EXPECT_EQ(outcome.Out, "");
  EXPECT_EQ(servers.ReferenceCalls->Calls, 0);
  EXPECT_FALSE(std::filesystem::exists(pngPath));
}

TEST(CliRun, StaleAndKissOfDeathRepliesAreCountedWithABarOnATerminal) {
  TResponderPair servers;
  // The test server answers call 100 twice: call 101 drops the copy as a reply to an
  // earlier request and takes its own. It drops call 200's request: that call keeps the
  // reply before, the one stale reply.
  servers.Server->SetNtpRule(servers.ServerRule([](int call, TNtpReplyPlan& plan) {
    if (call == 100) plan.Copies = 2;
    if (call == 200) plan.Copies = 0;
  }));
  // The reference kisses calls 10 to 14 with RATE.
  servers.Reference->SetNtpRule(servers.ReferenceRule([](int call, TNtpReplyPlan& plan) {
    if (call >= 10 && call < 15) {
      plan.Stratum = 0;
      plan.ReferenceId = {'R', 'A', 'T', 'E'};
    }
  }));
  const TCliOutcome outcome = RunCliProcess(
      {"run", "127.0.0.1", "127.0.0.2", "--port", servers.Port()}, TStderrKind::Terminal);
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;

  const std::vector<std::string> lines = SplitLines(outcome.Out);
  ASSERT_GT(lines.size(), 10u) << outcome.Out;
  EXPECT_EQ(lines[0], "Reference server 127.0.0.1 version: ntpd 4.2.8p15 reference");
  EXPECT_EQ(lines[1], "Test server 127.0.0.2 version: chronyd test");
  EXPECT_EQ(lines[3].substr(0, 5), "Ref: ");
  EXPECT_EQ(lines[7].substr(0, 5), "Rcv: ");
  EXPECT_NE(outcome.Out.find("ServerScale 2000 µs, ClientScale "), std::string::npos);
  EXPECT_NE(outcome.Out.find("Exact values"), std::string::npos);
  EXPECT_NE(outcome.Out.find("\nStale replies: reference 0, server 1\n"), std::string::npos)
      << outcome.Out;
  EXPECT_NE(outcome.Out.find("\nKoD replies: reference 5 (RATE), server 0\n"), std::string::npos)
      << outcome.Out;

  EXPECT_NE(outcome.Err.find("] 2500/2500 calls"), std::string::npos) << outcome.Err;
  EXPECT_EQ(outcome.Err.back(), '\r');  // the bar's line is cleared at the end
}

TEST(CliRun, SocketErrorNamesTheServerAndExitsOne) {
  // A port on which nothing listens: the version query's receive is refused.
  std::uint16_t closedPort;
  {
    TNtpResponder probe("127.0.0.1");
    closedPort = probe.Port();
  }
  TNtpResponder reference("127.0.0.1");
  const std::string closed = std::to_string(closedPort);
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"run", "127.0.0.1", "127.0.0.1", "--port", closed, "--json"},
       "ntpprobe-cli: reference server 127.0.0.1: Socket Error # 10054 Connection reset by "
       "peer.\n"},
      {{"run", "127.0.0.1:" + std::to_string(reference.Port()), "127.0.0.9", "--port", closed},
       "ntpprobe-cli: test server 127.0.0.9: Socket Error # 10054 Connection reset by peer.\n"},
      {{"version", "127.0.0.1", "--port", closed},
       "ntpprobe-cli: server 127.0.0.1: Socket Error # 10054 Connection reset by peer.\n"},
  };
  for (const auto& c : cases) {
    const TCliOutcome outcome = RunCliProcess(c.Args);
    EXPECT_EQ(outcome.ExitCode, 1) << c.Args[0];
    EXPECT_EQ(outcome.Err, c.Err);
    EXPECT_EQ(outcome.Out, "") << c.Args[0];
  }
}

TEST(CliRun, EachServerMayCarryItsOwnPortInEitherFamily) {
  TNtpResponder reference("::1");
  TNtpResponder server("127.0.0.1");
  server.SetControlRule(ControlReply("version=\"on IPv4\""));
  reference.SetControlRule(ControlReply("version=\"on IPv6\""));
  const std::string referencePort = std::to_string(reference.Port());
  const std::string serverPort = std::to_string(server.Port());
  // --port is only the default: both servers name their own.
  const TCliOutcome run = RunCliProcess(
      {"run", "[::1]:" + referencePort, "127.0.0.1:" + serverPort, "--port", "9", "--json"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const json j = json::parse(run.Out);
  EXPECT_EQ(j["reference"],
            json({{"host", "::1"}, {"port", reference.Port()}, {"version", "on IPv6"}}));
  EXPECT_EQ(j["server"],
            json({{"host", "127.0.0.1"}, {"port", server.Port()}, {"version", "on IPv4"}}));
  EXPECT_EQ(reference.RequestCount(), std::size_t{SampleCount} + 1);  // and one version query
  EXPECT_EQ(server.RequestCount(), std::size_t{SampleCount} + 1);

  // A bare IPv6 literal is a host without a port.
  const std::vector<std::string> versionForms[] = {
      {"version", "[::1]:" + referencePort},
      {"version", "::1", "--port", referencePort},
      {"version", "[::1]", "--port", referencePort},
      {"version", "0:0:0:0:0:0:0:1", "--port", referencePort},
  };
  for (const auto& args : versionForms) {
    const TCliOutcome version = RunCliProcess(args);
    EXPECT_EQ(version.ExitCode, 0) << args[1] << ": " << version.Err;
    EXPECT_EQ(version.Out, "on IPv6\n") << args[1];
  }
}

TEST(CliRun, VersionCommandPrintsTheServersTextSafely) {
  TNtpResponder server("127.0.0.1");
  server.SetControlRule(ControlReply("version=\"ntpd 4.2.8p15\x1B[2J\""));
  const TCliOutcome outcome =
      RunCliProcess({"version", "127.0.0.1", "--port", std::to_string(server.Port())});
  EXPECT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_EQ(outcome.Out, "ntpd 4.2.8p15\xEF\xBF\xBD[2J\n");

  const TCliOutcome asJson =
      RunCliProcess({"version", "127.0.0.1", "--port", std::to_string(server.Port()), "--json"});
  EXPECT_EQ(asJson.ExitCode, 0) << asJson.Err;
  EXPECT_EQ(
      json::parse(asJson.Out),
      (json{{"host", "127.0.0.1"}, {"port", server.Port()}, {"version", "ntpd 4.2.8p15\x1B[2J"}}));

  server.SetControlRule(Silence());
  const TCliOutcome silent =
      RunCliProcess({"version", "127.0.0.1", "--port", std::to_string(server.Port())});
  EXPECT_EQ(silent.ExitCode, 0) << silent.Err;
  EXPECT_EQ(silent.Out, "\n");
}

TEST(CliRun, UsageErrorsHelpAndVersion) {
  const TCliOutcome bad = RunCliProcess({"run", "127.0.0.1"});
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_NE(bad.Err.find("SERVER is required"), std::string::npos) << bad.Err;
  EXPECT_EQ(bad.Out, "");

  const TCliOutcome version = RunCliProcess({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, std::string(NtpprobeVersion) + "\n");

  const TCliOutcome help = RunCliProcess({"run", "--help"});
  EXPECT_EQ(help.ExitCode, 0);
  for (const char* option : {"--port", "--json", "--csv", "--png", "--quiet"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }

#ifndef NTPPROBE_TEST_PNG_WITH_QT
  const TCliOutcome png = RunCliProcess({"run", "a", "b", "--png", "x.png"});
  EXPECT_EQ(png.ExitCode, 2);
  EXPECT_EQ(std::count(png.Err.begin(), png.Err.end(), '\n'), 1) << png.Err;
  EXPECT_NE(png.Err.find("package ntpprobe "), std::string::npos) << png.Err;
#endif
}

TEST(CliRun, ClockSequencePassesAndExitsZero) {
  const TCliOutcome outcome = RunCliProcess({"clock-sequence"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Out;
  const std::vector<std::string> lines = SplitLines(outcome.Out);
  ASSERT_EQ(lines.size(), 4u) << outcome.Out;
  EXPECT_EQ(lines[0], "Clock sequence test");
  EXPECT_EQ(lines[1].substr(0, 12), "  start st  ");
  EXPECT_EQ(lines[1].size(), std::string("  start st  2026-12-16 01:48:01").size());
  EXPECT_EQ(lines[2], "Clock sequence test passed");
  EXPECT_EQ(lines[3], "Clock sequence: 100000001 iterations");
}

TEST(CliRun, ClockSequenceOnEveryClockAndAcrossCpus) {
  const TCliOutcome all = RunCliProcess({"clock-sequence", "--clock", "all", "--readings", "1000"});
  ASSERT_EQ(all.ExitCode, 0) << all.Out << all.Err;
  const std::vector<std::string> lines = SplitLines(all.Out);
  ASSERT_EQ(lines.size(), 16u) << all.Out;
  EXPECT_EQ(lines[0], "Clock sequence test");  // the wall clock's lines as the window's
  EXPECT_EQ(lines[3], "Clock sequence: 1000 iterations");
  const char* others[] = {"monotonic", "boottime", "tai"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[4 + 4 * i], std::string("Clock sequence test: ") + others[i]);
    EXPECT_EQ(lines[5 + 4 * i].substr(0, 12), "  start st  ");
    EXPECT_EQ(lines[5 + 4 * i].substr(lines[5 + 4 * i].size() - 2), " s");
    EXPECT_EQ(lines[6 + 4 * i], "Clock sequence test passed");
    EXPECT_EQ(lines[7 + 4 * i], "Clock sequence: 1000 iterations");
  }

  const TCliOutcome warp = RunCliProcess(
      {"clock-sequence", "--clock", "monotonic", "--all-cpus", "--readings", "50000", "--json"});
  ASSERT_EQ(warp.ExitCode, 0) << warp.Out << warp.Err;
  const json result = json::parse(warp.Out);
  EXPECT_EQ(result["passed"], true);
  EXPECT_EQ(result["readings"], 50000);
  ASSERT_EQ(result["clocks"].size(), 1u);
  const json& clock = result["clocks"][0];
  EXPECT_EQ(clock["clock"], "monotonic");
  EXPECT_EQ(clock["warp"], nullptr);
  ASSERT_EQ(clock["threads"].size(), result["cpus"].size());
  for (std::size_t i = 0; i < clock["threads"].size(); ++i) {
    EXPECT_EQ(clock["threads"][i]["cpu"], result["cpus"][i]);
    EXPECT_EQ(clock["threads"][i]["readings"], 50000);
    EXPECT_GT(clock["threads"][i]["readings_per_second"], 0);
  }

  const TCliOutcome tooMany = RunCliProcess({"clock-sequence", "--threads", "1024"});
  EXPECT_EQ(tooMany.ExitCode, 2);
  EXPECT_EQ(tooMany.Out, "");
  EXPECT_NE(tooMany.Err.find("CPUs are usable"), std::string::npos) << tooMany.Err;
}

// A test server whose TX - RX is 40 µs, and 90 µs on every 50th call: over 99 stored calls
// median 40, p99 90; RX offset 3 µs, TX offset 43 µs (medians).
void AnswerWithKnownTxRx(TResponderPair& servers, std::function<void(int, TNtpReplyPlan&)> more) {
  servers.Server->SetNtpRule(servers.ServerRule([more](int call, TNtpReplyPlan& plan) {
    plan.Transmit = AddNanoseconds(*plan.Receive, (call % 50 == 0 ? 90 : 40) * Microsecond);
    more(call, plan);
  }));
}

TEST(CliCheck, StatusAndExitCodeFromEachRangeForm) {
  TResponderPair servers;
  AnswerWithKnownTxRx(servers, [](int, TNtpReplyPlan&) {});
  const struct {
    std::vector<std::string> Thresholds;
    int ExitCode;
  } cases[] = {
      {{}, 0},
      {{"--warn-tx-rx", "80"}, 1},
      {{"--warn-tx-rx", "80", "--crit-tx-rx", "85"}, 2},
      {{"--warn-tx-rx", "100"}, 0},
      {{"--warn-tx-rx", "~:80"}, 1},
      {{"--warn-tx-rx", "100:"}, 1},
      {{"--crit-tx-rx", "50:100"}, 0},
      {{"--crit-tx-rx", "@50:100"}, 2},
      {{"--warn-offset", "40"}, 1},
      {{"--warn-offset", "40", "--crit-offset", "50"}, 1},
      {{"--crit-offset", "~:40"}, 2},
      {{"--warn-stale", "0", "--crit-stale", "0"}, 0},
      {{"--warn-stale", "@0"}, 1},
  };
  const char* words[] = {"OK", "WARNING", "CRITICAL"};
  for (const auto& c : cases) {
    std::vector<std::string> args{"check",        "127.0.0.1", "127.0.0.2", "--port",
                                  servers.Port(), "--calls",   "100"};
    args.insert(args.end(), c.Thresholds.begin(), c.Thresholds.end());
    const std::string name = c.Thresholds.empty() ? "none" : c.Thresholds[0] + c.Thresholds[1];
    const TCliOutcome outcome = RunCliProcess(args);
    EXPECT_EQ(outcome.ExitCode, c.ExitCode) << name << ": " << outcome.Out;
    EXPECT_EQ(outcome.Out.rfind(std::string("NTPPROBE ") + words[c.ExitCode] + " - ", 0), 0u)
        << name << ": " << outcome.Out;
    EXPECT_EQ(outcome.Err, "") << name;
  }
  EXPECT_EQ(servers.ServerCalls->Calls, 100 * static_cast<int>(std::size(cases)));
}

TEST(CliCheck, LineAndPerformanceData) {
  TResponderPair servers;
  // Calls 10 to 14 kissed with RATE: 5 KoD replies, no stale one.
  AnswerWithKnownTxRx(servers, [](int call, TNtpReplyPlan& plan) {
    if (call >= 10 && call < 15) {
      plan.Stratum = 0;
      plan.ReferenceId = {'R', 'A', 'T', 'E'};
    }
  });
  const TCliOutcome outcome = RunCliProcess(
      {"check", "127.0.0.1", "127.0.0.2", "--port", servers.Port(), "--calls", "100",
       "--warn-tx-rx", "80", "--crit-tx-rx", "@200:", "--warn-stale", "~:4", "--crit-stale", "10"});
  EXPECT_EQ(outcome.ExitCode, 1) << outcome.Out;
  EXPECT_EQ(
      outcome.Out,
      "NTPPROBE WARNING - test server 127.0.0.2: TX-RX p99 90.0us, RX offset 3.0us, TX "
      "offset 43.0us, stale 0, KoD 5 | tx_rx_median=40.000us;;;; tx_rx_p99=90.000us;80;@200:;; "
      "rx_offset=3.000us;;;; tx_offset=43.000us;;;; stale=0;~:4;10;0; kod=5;;;0;\n");
}

TEST(CliCheck, SocketErrorsAreCriticalAndUsageErrorsUnknown) {
  std::uint16_t closedPort;
  {
    TNtpResponder probe("127.0.0.1");
    closedPort = probe.Port();
  }
  const TCliOutcome refused =
      RunCliProcess({"check", "127.0.0.1", "127.0.0.9", "--port", std::to_string(closedPort)});
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_EQ(refused.Out,
            "NTPPROBE CRITICAL - reference server 127.0.0.1: Socket Error # 10054 Connection "
            "reset by peer.\n");
  EXPECT_EQ(refused.Err, "");

  // The reference answers; the test server's name does not resolve.
  TResponderPair servers;
  const THostResolver failing = NoNamesResolver();
  TCheckOptions options;
  options.Reference = "127.0.0.1";
  options.Server = "gone.invalid";
  options.Port = servers.Reference->Port();
  std::ostringstream out;
  EXPECT_EQ(CheckCommand(options, out, failing), 2);
  EXPECT_EQ(out.str(),
            "NTPPROBE CRITICAL - test server gone.invalid: Socket Error # 11001 Host not found.\n");

  const TCliOutcome badRange = RunCliProcess({"check", "a", "b", "--warn-offset", "5:1"});
  EXPECT_EQ(badRange.ExitCode, 3);
  EXPECT_EQ(badRange.Out,
            "NTPPROBE UNKNOWN - --warn-offset: invalid range '5:1': start is greater than end\n");
  EXPECT_EQ(badRange.Err, "");
}

// Reply rules for a pair of responders: a tweak of the reference's plan and of the test
// server's, per call (from 1, the warm-up).
using TPlanTweak = std::function<void(int call, TNtpReplyPlan&)>;
const TPlanTweak AsIs = [](int, TNtpReplyPlan&) {};
const TPlanTweak Silent = [](int, TNtpReplyPlan& plan) { plan.Copies = 0; };
const TPlanTweak Unsynchronised = [](int, TNtpReplyPlan& plan) {
  plan.LiVnMode = 0xE4;  // LI 3, version 4, mode 4
  plan.Stratum = 16;
};

TEST(CliCheck, AServerThatGivesNoValidTimeIsCritical) {
  const TPlanTweak everyOtherSilent = [](int call, TNtpReplyPlan& plan) {
    if (call % 2 == 0) plan.Copies = 0;  // 10 of the 19 stored calls
  };
  const TPlanTweak kissing = [](int, TNtpReplyPlan& plan) {
    plan.Stratum = 0;
    plan.ReferenceId = {'R', 'A', 'T', 'E'};
  };
  const TPlanTweak unsynchronisedOnce = [](int call, TNtpReplyPlan& plan) {
    if (call == 10) plan.LiVnMode = 0xE4;
  };
  const struct {
    const char* Name;
    TPlanTweak Reference, Server;
    std::vector<std::string> Thresholds;
    int ExitCode;
    std::string Line;  // up to the performance data
  } cases[] = {
      {"silent test server",
       AsIs,
       Silent,
       {},
       2,
       "NTPPROBE CRITICAL - test server 127.0.0.2: no reply to 19 of 19 requests"},
      {"silent reference",
       Silent,
       AsIs,
       {"--crit-stale", "100"},
       2,
       "NTPPROBE CRITICAL - reference server 127.0.0.1: no reply to 19 of 19 requests"},
      {"both silent",
       Silent,
       Silent,
       {},
       2,
       "NTPPROBE CRITICAL - reference server 127.0.0.1: no reply to 19 of 19 requests; test "
       "server 127.0.0.2: no reply to 19 of 19 requests"},
      {"unsynchronised test server",
       AsIs,
       Unsynchronised,
       {},
       2,
       "NTPPROBE CRITICAL - test server 127.0.0.2: LI 3, stratum 16 in 19 of 19 replies"},
      {"unsynchronised reference",
       Unsynchronised,
       AsIs,
       {},
       2,
       "NTPPROBE CRITICAL - reference server 127.0.0.1: LI 3, stratum 16 in 19 of 19 replies"},
      {"test server unsynchronised once",
       AsIs,
       unsynchronisedOnce,
       {},
       2,
       "NTPPROBE CRITICAL - test server 127.0.0.2: LI 3 in 1 of 19 replies"},
      {"kissing reference",
       kissing,
       AsIs,
       {},
       2,
       "NTPPROBE CRITICAL - reference server 127.0.0.1: stale or KoD replies to 19 of 19 "
       "requests (RATE)"},
      {"test server fresh in fewer than half",
       AsIs,
       everyOtherSilent,
       {},
       2,
       "NTPPROBE CRITICAL - test server 127.0.0.2: stale or KoD replies to 10 of 19 requests"},
      {"... unless the stale thresholds say otherwise",
       AsIs,
       everyOtherSilent,
       {"--crit-stale", "12"},
       0,
       "NTPPROBE OK - test server 127.0.0.2: TX-RX p99 40.0us, RX offset 3.0us, TX offset "
       "43.0us, stale 10"},
      {"the reference has no thresholds",
       everyOtherSilent,
       AsIs,
       {"--crit-stale", "12"},
       2,
       "NTPPROBE CRITICAL - reference server 127.0.0.1: stale or KoD replies to 10 of 19 "
       "requests"},
  };
  for (const auto& c : cases) {
    TResponderPair servers;
    servers.Reference->SetNtpRule(servers.ReferenceRule(c.Reference));
    AnswerWithKnownTxRx(servers, c.Server);
    std::vector<std::string> args{"check",        "127.0.0.1", "127.0.0.2", "--port",
                                  servers.Port(), "--calls",   "20"};
    args.insert(args.end(), c.Thresholds.begin(), c.Thresholds.end());
    const TCliOutcome outcome = RunCliProcess(args);
    EXPECT_EQ(outcome.ExitCode, c.ExitCode) << c.Name << ": " << outcome.Out;
    const std::string line = outcome.Out.substr(0, outcome.Out.find('\n'));
    EXPECT_EQ(line.substr(0, line.find(" | ")), c.Line) << c.Name;
    // Performance data only from calls with valid replies from both servers.
    const bool paired = outcome.Out.find(" | ") != std::string::npos;
    EXPECT_EQ(paired, outcome.Out.find("tx_rx_p99=") != std::string::npos) << c.Name;
    EXPECT_EQ(outcome.Out.find("e+"), std::string::npos) << c.Name << ": " << outcome.Out;
    EXPECT_EQ(outcome.Out.back(), '\n') << c.Name;
    EXPECT_EQ(outcome.Err, "") << c.Name;
  }
}

TEST(CliRun, ExactValuesComeOnlyFromCallsWithValidRepliesFromBoth) {
  TResponderPair servers;
  // Calls 10 to 14 (slots 9 to 13) of each run of 20 unsynchronised.
  servers.Server->SetNtpRule(servers.ServerRule([](int call, TNtpReplyPlan& plan) {
    const int ofRun = (call - 1) % 20 + 1;
    if (ofRun >= 10 && ofRun < 15) Unsynchronised(call, plan);
  }));
  const std::vector<std::string> args{"run",          "127.0.0.1", "127.0.0.2", "--port",
                                      servers.Port(), "--calls",   "20"};
  std::vector<std::string> jsonArgs = args;
  jsonArgs.push_back("--json");
  const TCliOutcome asJson = RunCliProcess(jsonArgs);
  ASSERT_EQ(asJson.ExitCode, 0) << asJson.Err;
  const json j = json::parse(asJson.Out);
  EXPECT_EQ(j["invalid_replies"], json({{"reference", 0}, {"server", 5}}));
  EXPECT_EQ(j["invalid_reasons"],
            json({{"reference", json::array()}, {"server", {"LI 3", "stratum 16"}}}));
  EXPECT_EQ(j["stale_replies"], json({{"reference", 0}, {"server", 0}}));
  EXPECT_EQ(j["summary"]["paired_calls"], 14);
  for (int slot = 0; slot < 20; ++slot) {
    const bool paired = slot >= 1 && (slot < 9 || slot > 13);
    EXPECT_EQ(j["exact"]["server_diff_ns"][slot].is_null(), !paired) << slot;
  }
  ExpectNear(j["summary"]["server_diff_us"]["max"], 1500, 0.002, "max");

  const TCliOutcome plain = RunCliProcess(args);
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  EXPECT_NE(plain.Out.find("µs, over 14 of 19 stored calls (those with valid replies from both "
                           "servers):\n"),
            std::string::npos)
      << plain.Out;
  EXPECT_NE(plain.Out.find("\nInvalid replies: reference 0, server 5 (LI 3, stratum 16)\n"),
            std::string::npos)
      << plain.Out;
}

TEST(CliRun, ASilentServerGivesNoExactValuesAtAll) {
  TResponderPair servers;
  servers.Server->SetNtpRule(servers.ServerRule(Silent));
  const std::vector<std::string> args{"run",          "127.0.0.1", "127.0.0.2", "--port",
                                      servers.Port(), "--calls",   "5"};
  std::vector<std::string> jsonArgs = args;
  jsonArgs.push_back("--json");
  const TCliOutcome asJson = RunCliProcess(jsonArgs);
  ASSERT_EQ(asJson.ExitCode, 0) << asJson.Err;
  const json j = json::parse(asJson.Out);
  EXPECT_EQ(j["stale_replies"]["server"], 4);
  EXPECT_EQ(j["summary"]["paired_calls"], 0);
  for (const char* key :
       {"server_diff_us", "client_diff_us", "rx_offset_us", "tx_offset_us", "path_delay_us"}) {
    EXPECT_TRUE(j["summary"][key].is_null()) << key;
  }
  EXPECT_EQ(j["summary"]["client_stamps"], json({{"reference", nullptr}, {"server", nullptr}}));
  for (const auto& [key, values] : j["exact"].items()) {
    EXPECT_EQ(std::count(values.begin(), values.end(), nullptr), SampleCount) << key;
  }

  const TCliOutcome plain = RunCliProcess(args);
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  const std::vector<std::string> lines = SplitLines(plain.Out);
  const auto exact = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.starts_with("Exact"); });
  ASSERT_NE(exact, lines.end()) << plain.Out;
  EXPECT_EQ(*exact,
            "Exact values: no paired replies (no stored call had valid replies from both "
            "servers)");
  EXPECT_EQ(exact[1], "Stale replies: reference 0, server 4");
}

TEST(CliRun, ThePlainTableKeepsItsColumnsForAnyValue) {
  TResponderPair servers;
  // A valid reply whose clock is 47 years behind: offsets of about -1.5e15 µs (the farthest
  // a timestamp difference goes is 68 years either way).
  const TNTPTimestamp behind = NtpTimestampFromReading(ReadUtcClock(), -1'500'000'000'000'000'000);
  servers.Server->SetNtpRule(servers.ServerRule([behind](int, TNtpReplyPlan& plan) {
    plan.Receive = behind;
    plan.Transmit = AddNanoseconds(behind, 500'000'000);
  }));
  const TCliOutcome outcome =
      RunCliProcess({"run", "127.0.0.1", "127.0.0.2", "--port", servers.Port(), "--calls", "5"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const std::vector<std::string> lines = SplitLines(outcome.Out);
  const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("min        median") != std::string::npos;
  });
  ASSERT_NE(header, lines.end()) << outcome.Out;
  for (int row = 1; row <= 4; ++row) {
    const std::string& line = header[row];
    EXPECT_EQ(line.size(), header->size()) << line;
    // Each column ends where its heading does, one blank before every value.
    for (const char* heading : {"min", "median", "p99", "max"}) {
      const std::size_t end = header->find(heading) + std::strlen(heading);
      EXPECT_NE(line[end - 1], ' ') << heading << " in " << line;
      EXPECT_EQ(line[end - 14], ' ') << heading << " in " << line;
    }
  }
  EXPECT_NE(header[3].find("e+15"), std::string::npos) << header[3];
}

TEST(CliRun, CallsMakesAShorterRun) {
  TResponderPair servers;
  const TCliOutcome outcome = RunCliProcess(
      {"run", "127.0.0.1", "127.0.0.2", "--port", servers.Port(), "--calls", "40", "--json"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_EQ(servers.ReferenceCalls->Calls, 40);
  EXPECT_EQ(servers.ServerCalls->Calls, 40);
  const json result = json::parse(outcome.Out);
  EXPECT_EQ(result["calls"], 40);
  const json& txRx = result["exact"]["server_diff_ns"];
  EXPECT_EQ(txRx[39], 1500 * Microsecond);  // slot 39, the last call's
  EXPECT_EQ(txRx[40], nullptr);
}

}  // namespace
