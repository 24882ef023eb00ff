// ntpprobe-cli load: its bad usage, its outputs against a loopback responder (the output files
// checked before the first request), Ctrl-C and a socket error, each as a user meets them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli_process.h"
#include "ntp_responder.h"
#include "png_renderer_interface.h"

using nlohmann::json;

namespace {

std::string Server(const TNtpResponder& server) {
  return server.Address() + ":" + std::to_string(server.Port());
}

TEST(CliLoad, BadUsageIsOneLineNamingTheOption) {
  const struct {
    std::vector<std::string> Args;
    const char* Names;
  } cases[] = {
      {{"--rates", "1000-2000"}, "--rates"},    {{"--rates", "4000:1000"}, "--rates"},
      {{"--rates", "1000:2000000"}, "--rates"}, {{"--factor", "1"}, "--factor"},
      {{"--factor", "two"}, "--factor"},        {{"--sources", "0"}, "--sources"},
      {{"--sources", "100000"}, "--sources"},   {{"--step", "0.05"}, "--step"},
      {{"--max-loss", "101"}, "--max-loss"},    {{"--max-loss", "-1"}, "--max-loss"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"load", "127.0.0.1"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TCliOutcome outcome = RunCliProcess(args);
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_EQ(outcome.Err.find('\n'), outcome.Err.size() - 1) << outcome.Err;
    EXPECT_NE(outcome.Err.find(c.Names), std::string::npos) << outcome.Err;
  }
  const TCliOutcome outcome = RunCliProcess({"load", "192.0.2.1"});
  EXPECT_EQ(outcome.ExitCode, 2);
  EXPECT_NE(outcome.Err.find("--allow-public"), std::string::npos) << outcome.Err;
}

TEST(CliLoad, JsonHasTheKeysScriptsRelyOnAndCsvOneRowPerStep) {
  TNtpResponder server("127.0.0.2");
  server.SetNtpRule(InterleavedReply({.Reply = {.TransmitAfterReceiveNs = 3000}}));
  TTempFolder folder;
  const std::string csv = (folder / "load.csv").string();
  const TCliOutcome outcome =
      RunCliProcess({"load", Server(server), "--rates", "1000:2000", "--step", "0.3", "--sources",
                     "8", "--interleaved", "--json", "--csv", csv});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const json report = json::parse(outcome.Out);
  EXPECT_EQ(report["server"]["port"], server.Port());
  EXPECT_EQ(report["sources"], 8);
  EXPECT_EQ(report["source_addresses"], 8);
  // A machine busy with other work may end the ramp early: the generator's limit.
  EXPECT_TRUE(report["stop_reason"] == "the last rate was reached" ||
              report["stop_reason"].get<std::string>().starts_with("the generator"))
      << report["stop_reason"];
  ASSERT_GE(report["steps"].size(), 1u);
  for (const json& step : report["steps"]) {
    for (const char* key : {"rate_asked", "rate_achieved", "sent", "replies", "lost", "late", "kod",
                            "invalid", "tx_rx_us", "rtt_us", "interleaved"}) {
      EXPECT_TRUE(step.contains(key)) << key;
    }
    EXPECT_EQ(step["tx_rx_us"]["median"], 3.0);
    for (const char* key : {"median", "p99", "max"}) EXPECT_TRUE(step["rtt_us"].contains(key));
    EXPECT_GT(step["interleaved"]["pairs"], 0);
    EXPECT_EQ(step["interleaved"]["answered"], step["interleaved"]["pairs"]);
    EXPECT_EQ(step["interleaved"]["tx_error_us"]["median"], 0.0);
  }
  const std::string rows = ReadWholeFile(csv);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), report["steps"].size() + 1);
  EXPECT_EQ(rows.rfind("rate_asked,rate_achieved,sent,replies,lost,", 0), 0u);
  EXPECT_NE(rows.find("\n1000,"), std::string::npos) << rows;
}

// An output file that cannot be written ends the command before the first request, with one
// line that names it; no file of another option is left behind.
TEST(CliLoad, UnwritableDestinationIsRefusedBeforeAnyRequest) {
  TNtpResponder server("127.0.0.2");
  TTempFolder folder;
  std::filesystem::create_directory(folder / "taken.png");
  const std::string unwritable[] = {(folder / "no such folder" / "load.png").string(),
                                    (folder / "taken.png").string()};
  // Each option beside another one whose file could be written.
  const std::pair<const char*, const char*> options[] = {
#ifdef NTPPROBE_TEST_PNG_WITH_QT
      {"--png", "--csv"},
#endif
      {"--metrics", "--csv"},
      {"--csv", "--metrics"}};
  for (const auto& [option, other] : options) {
    for (const std::string& path : unwritable) {
      SCOPED_TRACE(std::string(option) + " " + path);
      const TCliOutcome outcome =
          RunCliProcess({"load", Server(server), "--rates", "1000:1000", "--step", "0.2", option,
                         path, other, (folder / "other").string()});
      EXPECT_EQ(outcome.ExitCode, 1);
      EXPECT_EQ(outcome.Out, "");
      EXPECT_TRUE(outcome.Err.starts_with("ntpprobe-cli: cannot write " + path + ": "))
          << outcome.Err;
      EXPECT_EQ(outcome.Err.find('\n'), outcome.Err.size() - 1) << outcome.Err;
      EXPECT_EQ(server.RequestCount(), 0u);
      EXPECT_FALSE(std::filesystem::exists(folder / "other"));
    }
  }
}

#ifdef NTPPROBE_TEST_PNG_WITH_QT
// The PNG image's width and height, from its header (IHDR, the first chunk); 0 x 0 when the
// bytes are no PNG image.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
  const std::string signature = "\x89PNG\r\n\x1A\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 || bytes.compare(12, 4, "IHDR")) {
    return {0, 0};
  }
  const auto at = [&bytes](std::size_t i) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k)
      value = value << 8 | static_cast<std::uint8_t>(bytes[i + k]);
    return value;
  };
  return {at(16), at(20)};
}

TEST(CliLoad, PngIsTheRampsChart) {
  TNtpResponder server("127.0.0.2");
  server.SetNtpRule(InterleavedReply({.Reply = {.TransmitAfterReceiveNs = 3000}}));
  for (const bool interleaved : {false, true}) {
    SCOPED_TRACE(interleaved);
    TTempFolder folder;
    const std::string png = (folder / "load.png").string();
    std::vector<std::string> args{"load",    Server(server), "--rates",   "1000:2000",
                                  "--step",  "0.2",          "--sources", "4",
                                  "--quiet", "--png",        png};
    if (interleaved) args.push_back("--interleaved");
    const TCliOutcome outcome = RunCliProcess(args);
    ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");
    EXPECT_EQ(PngSize(ReadWholeFile(png)),
              std::make_pair(static_cast<std::uint32_t>(LoadChartWidth),
                             static_cast<std::uint32_t>(LoadChartHeight)));
  }
}
#endif

TEST(CliLoad, CtrlCEndsTheRampAndReportsTheStepsMade) {
  TNtpResponder server("127.0.0.2");
  int pidPipe[2];
  ASSERT_EQ(pipe(pidPipe), 0);
  // The child tells its pid; Ctrl-C (SIGINT) reaches it after about two steps.
  std::thread interrupter([&pidPipe] {
    pid_t child = 0;
    if (read(pidPipe[0], &child, sizeof child) != sizeof child) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    kill(child, SIGINT);
  });
  const auto start = std::chrono::steady_clock::now();
  const TCliOutcome outcome =
      RunCliProgram(NTPPROBE_CLI_PATH,
                    {"load", Server(server), "--rates", "1000:100000", "--factor", "1.01", "--step",
                     "0.2", "--sources", "4", "--json"},
                    TStderrKind::File, [&pidPipe] {
                      const pid_t self = getpid();
                      (void)!write(pidPipe[1], &self, sizeof self);
                    });
  interrupter.join();
  close(pidPipe[0]);
  close(pidPipe[1]);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(outcome.ExitCode, 130) << outcome.Err;
  const json report = json::parse(outcome.Out);
  EXPECT_EQ(report["stop_reason"], "interrupted (Ctrl-C)");
  EXPECT_GE(report["steps"].size(), 1u);
  EXPECT_LE(report["steps"].size(), 3u);
}

TEST(CliLoad, ASocketErrorEndsTheRampWithTheErrorLineAfterTheReport) {
  const std::uint16_t port = ClosedUdpPort("127.0.0.2");
  const TCliOutcome outcome = RunCliProcess(
      {"load", "127.0.0.2:" + std::to_string(port), "--rates", "1000:1000", "--step", "0.2"});
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(outcome.Err,
            "ntpprobe-cli: server 127.0.0.2: Socket Error # 10054 Connection reset "
            "by peer.\n");
  EXPECT_NE(outcome.Out.find("Stopped: socket error"), std::string::npos) << outcome.Out;
}

}  // namespace
