// The load ramp on real UDP sockets against the scriptable responder on loopback: what the
// steps show is what the responder was told to do.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

#include "load_ramp.h"
#include "ntp_responder.h"

namespace {

TLoadPlan SmallPlan(double from, double to, double stepSeconds, int sources, bool interleaved) {
  TLoadPlan plan;
  plan.RateFrom = from;
  plan.RateTo = to;
  plan.StepSeconds = stepSeconds;
  plan.Sources = sources;
  plan.Interleaved = interleaved;
  plan.MaxLossPercent = 100;
  plan.StopAtGeneratorLimit = false;  // every step, also on a machine busy with other work
  return plan;
}

TLoadReport RampAgainst(const TNtpResponder& server, const TLoadPlan& plan) {
  return RunLoadRamp(plan, *ParseAddressLiteral(server.Address()), server.Port());
}

// Microseconds as the reports show them, to 10 ns.
double ShownUs(double ns) {
  return std::round(ns / 10) / 100;
}

TEST(LoadNet, StepsShowTheTxErrorProgrammedForEachRequestRate) {
  TNtpResponder server("127.0.0.2");
  server.RaisePriority();
  TInterleavedPlan plan;
  plan.Reply.TransmitAfterReceiveNs = 5000;
  plan.TxErrorAtRate = [](double rate) -> std::int64_t {
    return rate < 1500 ? 2000 : rate < 3000 ? 4000 : 8000;
  };
  server.SetNtpRule(InterleavedReply(plan));
  const TLoadReport report = RampAgainst(server, SmallPlan(1000, 4000, 1, 16, true));
  ASSERT_EQ(report.Stop, TLoadStop::LastRate);
  ASSERT_EQ(report.Steps.size(), 3u);
  EXPECT_EQ(report.SourceAddresses, 16);
  const double expectedTxErrorUs[] = {2, 4, 8};
  for (std::size_t i = 0; i < 3; ++i) {
    const TLoadStep& step = report.Steps[i];
    SCOPED_TRACE(step.RateAsked);
    EXPECT_EQ(step.Unmatched, 0u);
    EXPECT_LT(step.LossPercent(), 5);
    ASSERT_TRUE(step.TxRx && step.TxError);
    EXPECT_EQ(ShownUs(step.TxRx->MedianNs), 5.0);
    EXPECT_EQ(ShownUs(step.TxRx->MaxNs), 5.0);
    EXPECT_EQ(ShownUs(step.TxError->MedianNs), expectedTxErrorUs[i]);
    // The rate the responder sees jumps at a step's start and when either side catches up
    // after a pause: single pairs may carry a neighbouring level, never another value.
    EXPECT_LE(ShownUs(step.TxError->MaxNs), 8.0);
    EXPECT_EQ(step.PairsInterleaved, step.Pairs);
    EXPECT_GT(step.Pairs, step.Sent / 16);
  }
}

TEST(LoadNet, KissCodesAndDuplicatesAreCountedExactly) {
  TNtpResponder server("127.0.0.2");
  auto served = std::make_shared<std::atomic<int>>(0);
  // Every third request a RATE kiss-o'-death; every reply sent twice.
  server.SetNtpRule([served](const TReceivedRequest& request) {
    TNtpReplyPlan reply;
    reply.Copies = 2;
    if ((*served)++ % 3 == 0) {
      reply.Stratum = 0;
      reply.ReferenceId = {'R', 'A', 'T', 'E'};
    }
    return NtpReply(reply)(request);
  });
  const TLoadReport report = RampAgainst(server, SmallPlan(1000, 2000, 0.5, 8, false));
  ASSERT_EQ(report.Steps.size(), 2u);
  std::uint64_t sent = 0, kods = 0;
  for (const TLoadStep& step : report.Steps) {
    EXPECT_EQ(step.Unmatched, step.Replies);  // every second copy answers nothing
    EXPECT_EQ(step.Lost(), 0u);
    EXPECT_EQ(step.Invalid, 0u);
    sent += step.Sent;
    kods += step.KissOfDeathReplies();
    EXPECT_EQ(step.KissCodes.size(), 1u);
  }
  EXPECT_EQ(static_cast<int>(sent), served->load());
  EXPECT_EQ(kods, (sent + 2) / 3);
}

TEST(LoadNet, SourcesOfAnIPv6LoopbackServerShareOneAddress) {
  TNtpResponder server("::1");
  const TLoadReport report = RampAgainst(server, SmallPlan(1000, 1000, 0.2, 4, false));
  ASSERT_EQ(report.Steps.size(), 1u);
  EXPECT_EQ(report.Sources, 4);
  EXPECT_EQ(report.SourceAddresses, 1);
  EXPECT_EQ(report.Steps[0].Replies, report.Steps[0].Sent);
}

TEST(LoadNet, APortWithoutServerEndsTheRampWithConnectionReset) {
  const std::uint16_t port = ClosedUdpPort("127.0.0.2");
  const TLoadReport report =
      RunLoadRamp(SmallPlan(1000, 2000, 0.2, 4, false), *ParseAddressLiteral("127.0.0.2"), port);
  EXPECT_EQ(report.Stop, TLoadStop::SocketError);
  ASSERT_TRUE(report.Error);
  EXPECT_EQ(report.Error->ErrorCode(), SocketErrorConnectionReset);
  EXPECT_TRUE(report.Steps.empty());
}

}  // namespace
