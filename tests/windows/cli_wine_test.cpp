// ntpprobe-cli.exe of the Windows build, run under Wine from this Linux program against
// scriptable responders on loopback (Linux sockets: Wine serves no second loopback address).
// scripts/test-windows runs it in the Wine test run, with NTPPROBE_WINDOWS_CLI naming the .exe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "ntp_responder.h"
#include "ntpprobe_version.h"

using nlohmann::json;

namespace {

constexpr int SampleCount = 2500;
constexpr std::int64_t Microsecond = 1'000;

// Runs the .exe under Wine (the launcher of RunCliProcess); drops the CRs of Windows text
// output.
TCliOutcome RunWindowsCli(std::vector<std::string> args) {
  const char* exe = std::getenv("NTPPROBE_WINDOWS_CLI");
  if (exe == nullptr) throw std::runtime_error("NTPPROBE_WINDOWS_CLI is not set");
  args.insert(args.begin(), exe);
  TCliOutcome outcome = RunCliProcess(args);
  for (std::string* text : {&outcome.Out, &outcome.Err}) {
    text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
  }
  return outcome;
}

// The test server's Transmit follows its Receive by 500 µs on even calls, 1500 µs on odd.
std::int64_t ServerDiffNs(int call) {
  return (call % 2 == 0 ? 500 : 1500) * Microsecond;
}

}  // namespace

TEST(WindowsCli, RunPrintsJsonOfTheRespondersPattern) {
  TNtpResponder reference("127.0.0.1");
  TNtpResponder server("127.0.0.2", reference.Port());
  reference.SetControlRule(ControlReply("version=\"ntpd 4.2.8p15 caf\xE9\""));
  server.SetControlRule(ControlReply("version=\"chronyd test\""));
  reference.RaisePriority();  // a reply held past its 48 ms wait would make the rest stale
  server.RaisePriority();
  // Both answer from the request's Transmit: the reference 10 ms later (20 µs inside), the
  // test server 3 µs after the reference's mid time.
  reference.SetNtpRule([](const TReceivedRequest& request) {
    TNtpReplyPlan plan;
    plan.Receive = AddNanoseconds(TimestampAt(request.Bytes, 40), 10'000 * Microsecond);
    plan.Transmit = AddNanoseconds(TimestampAt(request.Bytes, 40), 10'020 * Microsecond);
    return NtpReply(plan)(request);
  });
  auto calls = std::make_shared<int>(0);
  server.SetNtpRule([calls](const TReceivedRequest& request) {
    TNtpReplyPlan plan;
    plan.Receive = AddNanoseconds(TimestampAt(request.Bytes, 40), 10'013 * Microsecond);
    plan.Transmit = AddNanoseconds(*plan.Receive, ServerDiffNs((*calls)++));
    return NtpReply(plan)(request);
  });

  const TCliOutcome outcome = RunWindowsCli(
      {"run", "127.0.0.1", "127.0.0.2", "--port", std::to_string(reference.Port()), "--json"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const json j = json::parse(outcome.Out);
  // The version text's byte E9 decoded in Windows' ANSI code page (1252 in the test run).
  EXPECT_EQ(j["reference"], json({{"host", "127.0.0.1"},
                                  {"port", reference.Port()},
                                  {"version", "ntpd 4.2.8p15 caf\xC3\xA9"}}));
  EXPECT_EQ(j["server"]["version"], "chronyd test");
  EXPECT_EQ(j["calls"], SampleCount);
  ASSERT_EQ(j["quick_check"].size(), 5u);
  const char* prefixes[] = {"Ref: ", "Org: ", " RX: ", " TX: ", "Rcv: "};
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(j["quick_check"][k].get<std::string>().substr(0, 5), prefixes[k]);

  const json& exact = j["exact"];
  ASSERT_EQ(exact["server_diff_ns"].size(), std::size_t{SampleCount});
  for (int i = 1; i < SampleCount; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    EXPECT_NEAR(exact["server_diff_ns"][i].get<double>(), ServerDiffNs(i), 1);
    EXPECT_NEAR(exact["rx_offset_ns"][i].get<double>(), 3 * Microsecond, 1);
  }
  const auto counts = j["analysis"]["server_counts"].get<std::vector<int>>();
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 1249), 1);  // 500 µs, even slots
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 1250), 1);  // 1500 µs, odd slots
  EXPECT_EQ(j["stale_replies"], json({{"reference", 0}, {"server", 0}}));
}

TEST(WindowsCli, VersionOfAnIPv6ServerWithItsOwnPort) {
  TNtpResponder server("::1");
  server.SetControlRule(ControlReply("version=\"ntpd on ::1\""));
  const TCliOutcome outcome =
      RunWindowsCli({"version", "[::1]:" + std::to_string(server.Port()), "--json"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_EQ(json::parse(outcome.Out),
            json({{"host", "::1"}, {"port", server.Port()}, {"version", "ntpd on ::1"}}));
}

TEST(WindowsCli, UnknownHostIsHostNotFoundAndExitsOne) {
  // Inside the test run's own network namespace no lookup leaves the machine.
  const TCliOutcome outcome = RunWindowsCli({"version", "no.such.host.invalid"});
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(outcome.Err,
            "ntpprobe-cli: server no.such.host.invalid: Socket Error # 11001 Host not found.\n");
  EXPECT_EQ(outcome.Out, "");
}

TEST(WindowsCli, VersionAndChartlessPng) {
  const TCliOutcome version = RunWindowsCli({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Out, std::string(NtpprobeVersion) + "\n");

  const TCliOutcome png = RunWindowsCli({"run", "a", "b", "--png", "x.png"});
  EXPECT_EQ(png.ExitCode, 2);
  EXPECT_EQ(std::count(png.Err.begin(), png.Err.end(), '\n'), 1) << png.Err;
  // The one line names the package that brings the chart renderer.
  EXPECT_NE(png.Err.find("package ntpprobe"), std::string::npos) << png.Err;
}

TEST(WindowsCli, ServeIsLinuxOnlyInOneLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"serve"}, {"serve", "--check-config", "modules.yml"}}) {
    const TCliOutcome serve = RunWindowsCli(args);
    EXPECT_EQ(serve.ExitCode, 2);
    EXPECT_EQ(serve.Err, "ntpprobe-cli: serve is not available in this build (Linux only)\n");
    EXPECT_EQ(serve.Out, "");
  }
}
