// A run's metrics from a real run against loopback responders: the figures in seconds, the
// per-server families, the last valid reply's header, and runs that ended early.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "metrics_text.h"
#include "no_names_resolver.h"
#include "ntp_responder.h"
#include "run_metrics.h"
#include "server_pair_run.h"

using namespace std::chrono_literals;

namespace {

// The value of the sample of family name whose labels include these; none when absent.
std::optional<double> Value(const TMetricFamilies& families, const std::string& name,
                            const std::vector<TMetricLabel>& labels = {}) {
  for (const TMetricFamily& family : families) {
    if (family.Name != name) continue;
    for (const TMetricSample& sample : family.Samples) {
      bool matches = true;
      for (const TMetricLabel& wanted : labels) {
        bool found = false;
        for (const TMetricLabel& label : sample.Labels) {
          found = found || (label.Name == wanted.Name && label.Value == wanted.Value);
        }
        matches = matches && found;
      }
      if (matches) return sample.Value;
    }
  }
  return std::nullopt;
}

struct TPair {
  TNtpResponder Reference{"127.0.0.1"};
  TNtpResponder Test{SecondLoopbackHost()};

  TServerPairOptions Options(int calls) const {
    TServerPairOptions options;
    options.Reference = Reference.Address();
    options.Server = Test.Address();
    options.ReferencePort = Reference.Port();
    options.ServerPort = Test.Port();
    options.Calls = calls;
    return options;
  }
};

TEST(RunMetricsTest, FiguresOfARunInSeconds) {
  TPair pair;
  TNtpReplyPlan plan{.LiVnMode = 0x24, .Stratum = 2, .ReferenceId = {10, 1, 2, 3}};
  plan.TransmitAfterReceiveNs = 20'000;
  pair.Test.SetNtpRule(NtpReply(plan));
  pair.Test.SetControlRule(ControlReply("version=\"ntpd 4 C:\\ntp\""));
  TNtpReplyPlan kiss{.LiVnMode = 0xE4, .Stratum = 0, .ReferenceId = {'R', 'A', 'T', 'E'}};
  for (int call = 0; call < 3; ++call) pair.Test.QueueNtp(NtpReply());  // warm-up, 2 stored
  pair.Test.QueueNtp(NtpReply(kiss));
  TServerPairRun run(pair.Options(8), NoNamesResolver());
  run.Run();
  ASSERT_EQ(run.Error, "");
  const TMetricFamilies metrics = RunMetrics(*run.Result());

  EXPECT_EQ(Value(metrics, "ntpprobe_probe_success"), 1);
  EXPECT_GT(*Value(metrics, "ntpprobe_probe_duration_seconds"), 0);
  EXPECT_EQ(Value(metrics, "ntpprobe_calls"), 8);
  EXPECT_EQ(Value(metrics, "ntpprobe_paired_calls"), 6);
  EXPECT_NEAR(*Value(metrics, "ntpprobe_tx_rx_median_seconds"), 20e-6, 1e-9);
  EXPECT_NEAR(*Value(metrics, "ntpprobe_tx_rx_p99_seconds"), 20e-6, 1e-9);
  EXPECT_GT(*Value(metrics, "ntpprobe_round_trip_median_seconds"), 0);
  EXPECT_LT(*Value(metrics, "ntpprobe_round_trip_p99_seconds"), 0.048);
  EXPECT_EQ(Value(metrics, "ntpprobe_kod_replies", {{"server", "test"}, {"kiss_code", "RATE"}}), 1);
  EXPECT_EQ(Value(metrics, "ntpprobe_kod_replies", {{"server", "reference"}}), 0);
  EXPECT_EQ(Value(metrics, "ntpprobe_stale_replies", {{"server", "test"}}), 0);
  EXPECT_EQ(Value(metrics, "ntpprobe_not_sent_requests", {{"server", "test"}}), 0);
  EXPECT_EQ(Value(metrics, "ntpprobe_server_stratum", {{"server", "test"}}), 2);
  EXPECT_EQ(Value(metrics, "ntpprobe_server_stratum", {{"server", "reference"}}), 1);
  EXPECT_EQ(Value(metrics, "ntpprobe_server_leap", {{"server", "test"}}), 0);
  EXPECT_FALSE(Value(metrics, "ntpprobe_interleaved_pairs"));  // a plain run
  EXPECT_FALSE(Value(metrics, "ntpprobe_nts_ke_success"));

  const std::string text = MetricsText(metrics, TMetricsFormat::Text004);
  EXPECT_NE(text.find("ntpprobe_server_info{server=\"test\",host=\"" + pair.Test.Address() +
                      "\",port=\"" + std::to_string(pair.Test.Port()) +
                      "\",version=\"ntpd 4 C:\\\\ntp\",refid=\"10.1.2.3\"} 1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ntpprobe_server_info{server=\"reference\",host=\"127.0.0.1\""),
            std::string::npos);
}

TEST(RunMetricsTest, InvalidRepliesByReasonAndAStaleTestServerFailTheProbe) {
  TPair pair;
  TNtpReplyPlan unsynchronised{.LiVnMode = 0xE4, .Stratum = 16};
  pair.Test.SetNtpRule(NtpReply(unsynchronised));
  TServerPairRun run(pair.Options(4), NoNamesResolver());
  run.Run();
  const TMetricFamilies metrics = RunMetrics(*run.Result());
  EXPECT_EQ(Value(metrics, "ntpprobe_probe_success"), 0);
  EXPECT_EQ(Value(metrics, "ntpprobe_paired_calls"), 0);
  EXPECT_EQ(Value(metrics, "ntpprobe_invalid_replies", {{"server", "test"}, {"reason", "LI 3"}}),
            3);
  EXPECT_EQ(
      Value(metrics, "ntpprobe_invalid_replies", {{"server", "test"}, {"reason", "stratum 16"}}),
      3);
  EXPECT_FALSE(Value(metrics, "ntpprobe_tx_rx_median_seconds"));  // no figures without pairs
  EXPECT_FALSE(Value(metrics, "ntpprobe_server_stratum", {{"server", "test"}}));
}

TEST(RunMetricsTest, ARunThatEndedEarlyFailsWithWhatItGot) {
  TPair pair;
  TServerPairOptions options = pair.Options(8);
  options.ServerPort = ClosedUdpPort(pair.Test.Address());
  TServerPairRun refused(options, NoNamesResolver());
  refused.Run();
  TMetricFamilies metrics = RunMetrics(*refused.Result());
  EXPECT_EQ(Value(metrics, "ntpprobe_probe_success"), 0);
  // Wine reports no closed UDP port (an accepted difference from Windows): its calls time out.
  if (!RunningUnderWine()) {
    EXPECT_NE(refused.Error.find("10054"), std::string::npos) << refused.Error;
    EXPECT_EQ(Value(metrics, "ntpprobe_calls"), 0);
  }

  TServerPairRun late(pair.Options(8), NoNamesResolver());
  late.Run(std::chrono::steady_clock::now());
  EXPECT_EQ(late.Error, "the time ran out after 0 of 8 calls");
  EXPECT_EQ(Value(RunMetrics(*late.Result()), "ntpprobe_probe_success"), 0);
  EXPECT_EQ(pair.Test.Requests().size(), 0u);

  metrics = FailedProbeMetrics(0.25);
  EXPECT_EQ(MetricsText(metrics, TMetricsFormat::Text004),
            "# HELP ntpprobe_probe_success Whether the probe ran through with at least one call "
            "answered validly by both servers.\n"
            "# TYPE ntpprobe_probe_success gauge\n"
            "ntpprobe_probe_success 0\n"
            "# HELP ntpprobe_probe_duration_seconds How long the probe took, key exchanges "
            "included.\n"
            "# TYPE ntpprobe_probe_duration_seconds gauge\n"
            "ntpprobe_probe_duration_seconds 0.25\n");
}

}  // namespace
