// ntpprobe-cli with --interleaved against loopback responders: a test server of the interleaved
// mode with programmed transmit errors, and one that answers in basic mode only; and a plain run
// that asks exactly as before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "check_report.h"
#include "cli_process.h"
#include "csv_report.h"
#include "ntp_responder.h"
#include "run_analysis.h"

#ifdef NTPPROBE_TEST_PNG_WITH_QT
#include <QImage>
#endif

using nlohmann::json;

namespace {

// The chronyd figures as a pattern: interleaved reply k (k = the call, from the warm-up
// at 0) has error Errors[k % 3]; the server writes its Transmit 2.4 us after its Receive.
const std::vector<std::int64_t> Errors{7'300, 17'700, 196'000};
constexpr std::int64_t WrittenAfterReceiveNs = 2'400;

struct TServers {
  TNtpResponder Reference{"127.0.0.1"};
  TNtpResponder Test{"127.0.0.2"};

  explicit TServers(bool interleaves) {
    Reference.RaisePriority();
    Test.RaisePriority();
    if (interleaves) {
      Test.SetNtpRule(InterleavedReply(
          {.Reply = {.TransmitAfterReceiveNs = WrittenAfterReceiveNs}, .TxErrorsNs = Errors}));
    }
  }

  // "run"/"check", both servers with their ports, then more.
  std::vector<std::string> Args(const char* command, std::vector<std::string> more) const {
    std::vector<std::string> args{command, "127.0.0.1:" + std::to_string(Reference.Port()),
                                  "127.0.0.2:" + std::to_string(Test.Port())};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::vector<TReceivedRequest> NtpRequests(const TNtpResponder& server) const {
    std::vector<TReceivedRequest> result;
    for (auto& request : server.Requests()) {
      if ((request.Bytes[0] & 7) != 6) result.push_back(request);
    }
    return result;
  }
};

std::vector<std::string> SplitLines(const std::string& text, char separator = '\n') {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line, separator);) lines.push_back(line);
  return lines;
}

TEST(CliInterleaved, ReportsTheProgrammedErrorsInTextJsonCsvAndPng) {
  TServers servers(true);
  const TCliOutcome text = RunCliProcess(servers.Args("run", {"--interleaved", "--calls", "41"}));
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  // 40 pairs: 13 of 7.3 us, 14 of 17.7 us, 13 of 196 us; true TX - RX 2.4 us more.
  EXPECT_NE(text.Out.find("  TX offset "), std::string::npos);
  EXPECT_NE(
      text.Out.find(
          "\nTransmit timestamp error (interleaved - basic), µs, over 40 of 40 pairs answered "
          "interleaved:\n"
          "                                   min        median           p99           max\n"
          "  TX error                       7.300        17.700       196.000       196.000\n"
          "  server true TX - RX            9.700        20.100       198.400       198.400\n"
          "Stale replies: reference 0, server 0\n"),
      std::string::npos)
      << text.Out;
  EXPECT_EQ(servers.NtpRequests(servers.Test).size(), 82u);

  TServers fresh(true);  // whose interleaved replies count from 0 again
  TTempFolder folder;
  const std::string csvPath = (folder / "run.csv").string();
  const std::string pngPath = (folder / "run.png").string();
  std::vector<std::string> args{"--interleaved", "--json", "--csv", csvPath};
#ifdef NTPPROBE_TEST_PNG_WITH_QT
  args.insert(args.end(), {"--png", pngPath});
#endif
  const TCliOutcome run = RunCliProcess(fresh.Args("run", args));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const json j = json::parse(run.Out);
  EXPECT_EQ(
      j["interleaved"],
      json({{"pairs", 2499},
            {"answered", 2499},
            {"tx_error", {{"min", 7.3}, {"median", 17.7}, {"p99", 196.0}, {"max", 196.0}}},
            {"tx_rx_true", {{"min", 9.7}, {"median", 20.1}, {"p99", 198.4}, {"max", 198.4}}}}));
  const json& perCall = j["samples"]["tx_error_ns"];
  ASSERT_EQ(perCall.size(), std::size_t{SampleCount});
  EXPECT_TRUE(perCall[0].is_null());
  for (int s = 1; s < SampleCount; ++s) {
    ASSERT_EQ(perCall[s], Errors[static_cast<std::size_t>(s) % 3]) << "slot " << s;
  }

  const std::vector<std::string> rows = SplitLines(ReadWholeFile(csvPath));
  ASSERT_EQ(rows.size(), std::size_t{SampleCount} + 1);
  EXPECT_EQ(rows[0], std::string(CsvHeader) + ",tx_error_ns");
  for (int s : {0, 1, 2, 2499}) {
    const std::vector<std::string> fields = SplitLines(rows[static_cast<std::size_t>(s) + 1], ',');
    const std::string expected = s == 0 ? "" : std::to_string(Errors[s % 3]);
    // An empty last field leaves no text after the last comma.
    ASSERT_EQ(fields.size(), s == 0 ? 10u : 11u) << rows[static_cast<std::size_t>(s) + 1];
    if (s > 0) {
      EXPECT_EQ(fields[10], expected);
    }
  }
  EXPECT_EQ(rows[1].back(), ',');

#ifdef NTPPROBE_TEST_PNG_WITH_QT
  // A third row of 500 pixels, the TX error histogram across the width, under the four.
  const QImage image(QString::fromStdString(pngPath), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 2 * 800 + 8);
  EXPECT_EQ(image.height(), 3 * 500 + 2 * 8);
  int red = 0;
  for (int y = 2 * 508; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
  }
  EXPECT_GT(red, 500);
#endif
}

TEST(CliInterleaved, AServerThatAnswersBasicGivesTheFallbackLineAndACompleteRun) {
  TServers servers(false);
  const TCliOutcome text = RunCliProcess(servers.Args("run", {"--interleaved"}));
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("  TX offset "), std::string::npos);
  EXPECT_NE(text.Out.find("\nThe test server did not answer in interleaved mode (0 of 2499 "
                          "pairs)\nStale replies: reference 0, server 0\n"),
            std::string::npos)
      << text.Out;
  EXPECT_EQ(text.Out.find("Transmit timestamp error"), std::string::npos);

  const TCliOutcome run = RunCliProcess(servers.Args("run", {"--interleaved", "--json"}));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const json j = json::parse(run.Out);
  EXPECT_EQ(
      j["interleaved"],
      json({{"pairs", 2499}, {"answered", 0}, {"tx_error", nullptr}, {"tx_rx_true", nullptr}}));
  for (const json& value : j["samples"]["tx_error_ns"]) ASSERT_TRUE(value.is_null());
}

TEST(CliInterleaved, APlainRunAsksAndReportsAsBefore) {
  TServers servers(true);
  TTempFolder folder;
  const std::string csvPath = (folder / "run.csv").string();
  const TCliOutcome run = RunCliProcess(servers.Args("run", {"--json", "--csv", csvPath}));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // Both servers get the same request, byte for byte: version 1, client, only a Transmit
  // Timestamp of whole 1/65536 s.
  const auto ref = servers.NtpRequests(servers.Reference);
  const auto test = servers.NtpRequests(servers.Test);
  ASSERT_EQ(ref.size(), 2500u);
  ASSERT_EQ(test.size(), 2500u);
  for (std::size_t call = 0; call < 2500; ++call) {
    ASSERT_EQ(test[call].Bytes, ref[call].Bytes) << "call " << call;
    std::vector<std::uint8_t> expected(48, 0);
    expected[0] = 0x0B;
    std::copy(ref[call].Bytes.begin() + 40, ref[call].Bytes.begin() + 46, expected.begin() + 40);
    ASSERT_EQ(ref[call].Bytes, expected) << "call " << call;
  }
  const json j = json::parse(run.Out);
  EXPECT_FALSE(j.contains("interleaved"));
  EXPECT_FALSE(j["samples"].contains("tx_error_ns"));
  EXPECT_EQ(SplitLines(ReadWholeFile(csvPath))[0], CsvHeader);
  const TCliOutcome text = RunCliProcess(servers.Args("run", {"--calls", "10"}));
  EXPECT_EQ(text.Out.find("interleaved"), std::string::npos) << text.Out;
}

TEST(CliInterleaved, CheckJudgesTheTransmitErrorAndIsUnknownWithoutIt) {
  const std::string perfData =
      " tx_error_median=17.700us;;;; tx_error_p99=196.000us;";  // then the thresholds
  const struct {
    const char* Name;
    bool Interleaves;
    std::vector<std::string> Options;
    int ExitCode;
    std::string Expected;  // a part of the line
  } cases[] = {
      {"no thresholds", true, {}, 0, "NTPPROBE OK - test server 127.0.0.2: TX-RX p99 "},
      {"figures", true, {}, 0, ", TX error p99 196.0us (40 of 40 pairs interleaved) | "},
      {"performance data", true, {}, 0, perfData + ";;; interleaved=40;;;0;40\n"},
      {"warning", true, {"--warn-tx-error", "100"}, 1, perfData + "100;;; interleaved="},
      {"critical",
       true,
       {"--warn-tx-error", "100", "--crit-tx-error", "150"},
       2,
       perfData + "100;150;; interleaved="},
      {"basic only",
       false,
       {"--crit-tx-error", "1"},
       3,
       ", answered in interleaved mode: only 0 of 40 pairs | "},
      {"basic only, no values",
       false,
       {},
       3,
       " tx_error_median=U;;;; tx_error_p99=U;;;; interleaved=0;;;0;40\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TServers servers(c.Interleaves);
    std::vector<std::string> options{"--interleaved", "--calls", "41"};
    options.insert(options.end(), c.Options.begin(), c.Options.end());
    const TCliOutcome check = RunCliProcess(servers.Args("check", options));
    EXPECT_EQ(check.ExitCode, c.ExitCode) << check.Out;
    EXPECT_NE(check.Out.find(c.Expected), std::string::npos) << check.Out;
  }

  // The TX error thresholds judge nothing without pairs: bad usage.
  const TCliOutcome usage = RunCliProcess({"check", "a", "b", "--warn-tx-error", "5"});
  EXPECT_EQ(usage.ExitCode, 3);
  EXPECT_EQ(usage.Out, "NTPPROBE UNKNOWN - --warn-tx-error requires --interleaved\n");
}

TEST(CheckReport, UnknownWhenFewerThanHalfOfThePairsWereAnsweredInterleaved) {
  for (const auto& [answered, status] :
       {std::pair{0, CheckUnknown}, {19, CheckUnknown}, {20, CheckOk}, {40, CheckOk}}) {
    TCheckValues values{};
    values.Pairs = TInterleavedSummary{40, answered, {}, {}};
    EXPECT_EQ(JudgeCheck(values, {}), status) << answered;
  }
  // Without pairs no interleaved figure is judged.
  TCheckThresholds thresholds;
  thresholds.CritTxError = ParseThresholdRange("@0");
  EXPECT_EQ(JudgeCheck(TCheckValues{}, thresholds), CheckOk);
}

}  // namespace
