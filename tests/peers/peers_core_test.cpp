// Full runs of the timestamp test against real servers: chronyd on 127.0.0.1 and ::1, ntpsec's
// ntpd on 127.0.0.2 and ::2, all on port 123 (started by run-with-peers).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "interleaved_values.h"
#include "ntp_definitions.h"
#include "ntp_header.h"
#include "recording_sinks.h"
#include "reply_rules.h"
#include "run_analysis.h"
#include "server_version.h"
#include "summary_stats.h"
#include "timestamp_run.h"

namespace {

constexpr const char* ChronydHost = "127.0.0.1";
constexpr const char* NtpdHost = "127.0.0.2";
constexpr const char* ChronydIPv6Host = "::1";
constexpr const char* NtpdIPv6Host = "[::2]";

// What ntpd reports of itself, e.g. "ntpd ntpsec-1.2.2"; run-with-peers passes it on.
std::string NtpdVersion() {
  const char* version = std::getenv("NTPPROBE_NTPD_VERSION");
  return version ? version : "";
}

struct TStoredCall {
  int Slot;
  double SendMicroseconds;
  TNTPTimestamp RequestTransmit;
  TNTPPacket RefReply;
  TNTPPacket TestReply;
  bool RefStale;
  bool TestStale;
};

// A machine too busy to let a real server's reply reach the client within a call's 48 ms wait
// makes the call stale. When a real server answered is not known here (the responder tests
// judge each stale call), so a run may hold a few stale calls, whose replies are not checked;
// many would be a fault of the client.
constexpr int AllowedStaleCalls = (SampleCount - 1) / 100;

double Microseconds(const TNTPTimestamp& stamp) {
  return NTPToDateTime(stamp) * MicrosecondsPerDay;
}

// TX - RX of a reply in microseconds, from the raw 64-bit timestamps.
double ServerMicroseconds(const TNTPPacket& reply) {
  const auto rx = NTPTimestampToRaw(reply.ReceiveTimestamp);
  const auto tx = NTPTimestampToRaw(reply.TransmitTimestamp);
  return static_cast<double>(static_cast<std::int64_t>(tx - rx)) / 4294.967296;
}

struct TPeerPair {
  const char* Name;
  const char* Reference;
  const char* Test;
  bool NtpdIsTest;  // else chronyd is
};

class PeersFullRun : public testing::TestWithParam<TPeerPair> {};

TEST_P(PeersFullRun, EveryReplyIsFreshAndTheScaleHoldsTheLargestServerTime) {
  const TPeerPair pair = GetParam();
  ASSERT_FALSE(NtpdVersion().empty()) << "run this test through tests/peers/run-with-peers";

  TRecordingDiagnostics diagnostics;
  TRecordingVersionLabel refLabel;
  TRecordingVersionLabel testLabel;
  TTimestampTest test(diagnostics, refLabel, testLabel);
  std::vector<TStoredCall> calls;
  test.OnCallStored = [&](const TCallRecord& call) {
    const bool refStale = IsStaleReply(call.Request, call.RefReply, call.RefReplyLength);
    const bool testStale = IsStaleReply(call.TestRequest(), call.TestReply, call.TestReplyLength);
    calls.push_back({call.Slot, static_cast<double>(call.SendReading.TotalNanoseconds()) / 1000.0,
                     call.Request.TransmitTimestamp, call.RefReply, call.TestReply, refStale,
                     testStale});
  };

  test.Run(pair.Reference, pair.Test);
  const TRunAnalysis analysis = AnalyseSamples(test.Samples());

  ASSERT_EQ(calls.size(), static_cast<std::size_t>(SampleCount - 1));
  double largestServerTime = 0;
  int staleCalls = 0;
  for (const TStoredCall& call : calls) {
    SCOPED_TRACE("slot " + std::to_string(call.Slot));
    staleCalls += call.RefStale || call.TestStale;
    for (const TNTPPacket* reply : {&call.RefReply, &call.TestReply}) {
      if ((reply == &call.RefReply) ? call.RefStale : call.TestStale) continue;
      EXPECT_EQ(reply->OriginateTimestamp, call.RequestTransmit);
      EXPECT_NE(reply->Stratum, 0);
      // Both clocks are this machine's: within a second of the local send time.
      const double unixEpochMicroseconds = UnixEpochDateTime * MicrosecondsPerDay;
      const double send = unixEpochMicroseconds + call.SendMicroseconds;
      EXPECT_NEAR(Microseconds(reply->ReceiveTimestamp), send, 1e6);
      EXPECT_NEAR(Microseconds(reply->TransmitTimestamp), send, 1e6);
      EXPECT_GE(NTPTimestampToRaw(reply->TransmitTimestamp),
                NTPTimestampToRaw(reply->ReceiveTimestamp));
    }
    if (!call.TestStale) {
      largestServerTime = std::max(largestServerTime, ServerMicroseconds(call.TestReply));
    }
  }
  EXPECT_LE(staleCalls, AllowedStaleCalls);
  // Both synchronised servers give valid samples: the reply checks find nothing wrong with a
  // real server's reply.
  for (const TReplyCounts* counts : {&test.ReplyQuality().Reference, &test.ReplyQuality().Server}) {
    EXPECT_EQ(counts->Invalid, 0) << testing::PrintToString(counts->InvalidReasons);
    EXPECT_EQ(counts->KissOfDeath, 0);
  }

  // The smallest scale that the largest TX - RX lies strictly below (or the last one).
  const auto holding = std::find_if(ServerScales.begin(), ServerScales.end(),
                                    [&](double scale) { return largestServerTime < scale; });
  const double expected = holding == ServerScales.end() ? ServerScales.back() : *holding;
  // The stored values pass through days since 1899 as doubles (about 0.6 us apart today) and
  // then microseconds (0.5 us apart): each of RX and TX may be off by up to about 0.6 us.
  constexpr double storedRounding = 1.5;
  EXPECT_NEAR(analysis.ServerMax, largestServerTime, storedRounding);
  const bool nearABound = std::any_of(ServerScales.begin(), ServerScales.end(), [&](double scale) {
    return std::abs(scale - largestServerTime) <= storedRounding;
  });
  if (!nearABound) {
    EXPECT_EQ(analysis.ServerScale, expected) << "largest TX - RX " << largestServerTime << " us";
  }

  // Versions: ntpd names itself; chronyd does not answer mode 6 at all.
  const std::string& ntpdLabel = pair.NtpdIsTest ? testLabel.Text : refLabel.Text;
  const std::string& chronydLabel = pair.NtpdIsTest ? refLabel.Text : testLabel.Text;
  EXPECT_EQ(ntpdLabel, NtpdVersion());
  EXPECT_EQ(chronydLabel, "");
  EXPECT_EQ(refLabel.History.size(), 1u);
  EXPECT_EQ(testLabel.History.size(), 1u);

  // Quick check: the test server's reply of slot 1 (unless a busy machine made it stale). ntpd
  // sends a zero reference timestamp; chronyd a real one.
  ASSERT_EQ(diagnostics.Lines.size(), 5u);
  if (calls.front().TestStale) return;
  if (pair.NtpdIsTest) {
    EXPECT_EQ(diagnostics.Lines[0], "Ref: 1900-Jan-01 00:00:00.000000");
  } else {
    EXPECT_NE(diagnostics.Lines[0], "Ref: 1900-Jan-01 00:00:00.000000");
    EXPECT_EQ(diagnostics.Lines[0].substr(0, 7), "Ref: 20");
  }
  EXPECT_EQ(diagnostics.Lines[1], "Org: " + NTPTimestampToText(calls.front().RequestTransmit));
}

INSTANTIATE_TEST_SUITE_P(
    BothWays, PeersFullRun,
    testing::Values(TPeerPair{"ChronydReference", ChronydHost, NtpdHost, true},
                    TPeerPair{"NtpdReference", NtpdHost, ChronydHost, false},
                    TPeerPair{"BothOnIPv6", ChronydIPv6Host, NtpdIPv6Host, true},
                    TPeerPair{"IPv4ReferenceIPv6Test", NtpdHost, ChronydIPv6Host, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The test server asked with interleaved pairs: chronyd answers them with its kernel's transmit
// timestamps (software timestamps on lo); ntpd answers every request in basic mode.
struct TInterleavedPeer {
  const char* Name;
  const char* Reference;
  const char* Test;
  bool Interleaves;
};

class PeersInterleavedRun : public testing::TestWithParam<TInterleavedPeer> {};

TEST_P(PeersInterleavedRun, ChronydGivesItsTransmitErrorsNtpdAnswersBasic) {
  const TInterleavedPeer peer = GetParam();
  TRecordingDiagnostics diagnostics;
  TRecordingVersionLabel refLabel;
  TRecordingVersionLabel testLabel;
  TTimestampTest test(diagnostics, refLabel, testLabel);
  test.SetTestExchange(TExchangeKind::InterleavedPair);
  test.Run(peer.Reference, peer.Test);

  // A complete run, every reply to A fresh but for a busy machine's few.
  EXPECT_EQ(test.SampleIndex(), SampleCount);
  EXPECT_LE(test.ReplyQuality().Server.Stale, AllowedStaleCalls);
  EXPECT_EQ(test.ReplyQuality().Server.KissOfDeath, 0);
  const TInterleavedSummary summary = SummariseInterleaved(test.InterleavedValues());
  EXPECT_EQ(summary.Pairs, SampleCount - 1);
  if (!peer.Interleaves) {
    EXPECT_EQ(summary.Answered, 0);
    return;
  }
  EXPECT_GE(summary.Answered, (SampleCount - 1) * 95 / 100);
  const TInterleavedValues& values = test.InterleavedValues();
  for (int s = 1; s < SampleCount; ++s) {
    if (!values.Answered[s]) continue;
    // The kernel stamps the reply after chronyd wrote its Transmit Timestamp.
    ASSERT_GE(values.TxErrorNs[s], 0) << "slot " << s;
    ASSERT_LT(values.TxErrorNs[s], 1'000'000) << "slot " << s;
    ASSERT_GE(values.TrueTxRxNs[s], values.TxErrorNs[s]) << "slot " << s;
  }
  EXPECT_GT(summary.TxErrorUs.Median, 0);
}

INSTANTIATE_TEST_SUITE_P(TestServers, PeersInterleavedRun,
                         testing::Values(TInterleavedPeer{"Chronyd", NtpdHost, ChronydHost, true},
                                         TInterleavedPeer{"ChronydOnIPv6", NtpdIPv6Host,
                                                          ChronydIPv6Host, true},
                                         TInterleavedPeer{"Ntpd", ChronydHost, NtpdHost, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The version query on its own: ntpd's reply begins "leap=0, stratum=8, ..." and holds
// version="..." further on; chronyd never answers, which costs exactly one 512 ms wait.
// The medians of a run against chronyd (reference and test server) in microseconds.
struct TClientTimeMedians {
  double ClientDiff = 0;
  double ServerDiff = 0;
  double PathDelay = 0;
  std::optional<TClientStamps> Stamps;
};

TClientTimeMedians RunAgainstChronyd(bool kernelStamps) {
  TRecordingDiagnostics diagnostics;
  TRecordingVersionLabel refLabel;
  TRecordingVersionLabel testLabel;
  TTimestampTest test(diagnostics, refLabel, testLabel);
  test.SetKernelStamps(kernelStamps);
  test.Run(ChronydHost, ChronydHost);
  const std::optional<TRunSummary> summary = SummariseRun(test.ExactValues());
  if (!summary) return {};
  return {summary->ClientDiffUs.Median, summary->ServerDiffUs.Median, summary->PathDelayUs.Median,
          test.ExactValues().ServerStamps.Stamps()};
}

// With the kernel's stamps the client's own scheduling leaves the client times: against chronyd
// on loopback the path delay is below the round trip that the user-space clock gives less the
// server's TX - RX.
TEST(PeersClientTimes, KernelPathDelayIsBelowTheUserSpaceOne) {
  ASSERT_FALSE(NtpdVersion().empty()) << "run this test through tests/peers/run-with-peers";
  const TClientTimeMedians kernel = RunAgainstChronyd(true);
  const TClientTimeMedians user = RunAgainstChronyd(false);
  std::printf(
      "medians, us: client receive - send kernel %.3f, user %.3f; server TX - RX %.3f "
      "(kernel run), %.3f (user run); path delay kernel %.3f, user %.3f\n",
      kernel.ClientDiff, user.ClientDiff, kernel.ServerDiff, user.ServerDiff, kernel.PathDelay,
      user.PathDelay);
  EXPECT_EQ(kernel.Stamps, TClientStamps::Kernel);
  EXPECT_EQ(user.Stamps, TClientStamps::User);
  EXPECT_GT(kernel.PathDelay, 0);
  EXPECT_LT(kernel.PathDelay, user.ClientDiff - user.ServerDiff);
}

TEST(PeersVersion, NtpdNamesItselfAndChronydCostsOneWait) {
  for (const char* host : {NtpdHost, NtpdIPv6Host}) {
    TUdpClient ntpd;
    ntpd.SetHost(host);
    ntpd.Connect();
    EXPECT_EQ(GetServerVersion(ntpd), NtpdVersion()) << host;
  }

  TUdpClient chronyd;
  chronyd.SetHost(ChronydHost);
  chronyd.Connect();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GetServerVersion(chronyd), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(VersionReplyWaitMs));
  EXPECT_LT(waited, std::chrono::milliseconds(VersionReplyWaitMs + 400));
}

}  // namespace
