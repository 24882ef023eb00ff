// Runs whose test server is asked with interleaved pairs, through real sockets, against two
// loopback responders: the test server one of the interleaved mode with programmed errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "no_names_resolver.h"
#include "ntp_header.h"
#include "ntp_responder.h"
#include "recording_sinks.h"
#include "timestamp_run.h"

namespace {

std::vector<TReceivedRequest> NtpRequests(const TNtpResponder& server) {
  std::vector<TReceivedRequest> result;
  for (auto& request : server.Requests()) {
    if ((request.Bytes[0] & 7) != 6) result.push_back(request);
  }
  return result;
}

std::uint64_t Word64At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return NTPTimestampToRaw(TimestampAt(bytes, at));
}

// The test server's address: see timestamp_run_net_test.cpp.
const std::string TestHost = SecondLoopbackHost();

class InterleavedRun : public ::testing::Test {
 protected:
  InterleavedRun() {
    Probe.SetPorts(Reference.Port(), TestServer.Port());
    Probe.SetTestExchange(TExchangeKind::InterleavedPair);
  }

  TNtpResponder Reference{"127.0.0.1"};
  TNtpResponder TestServer{TestHost};
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefLabel;
  TRecordingVersionLabel TestLabel;
  TTimestampTest Probe{Diagnostics, RefLabel, TestLabel, TextLocale{}, NoNamesResolver()};
};

TEST_F(InterleavedRun, EveryPairGivesTheProgrammedErrorToTheNanosecond) {
  // Every one of 2500 pairs must complete: under Wine a reply now and then takes longer than
  // the 48 ms wait, one pair goes unanswered and the responder's later errors fall one slot
  // off. The pairs' logic has nothing of the platform; the Linux runs hold it.
  if (RunningUnderWine()) GTEST_SKIP() << "Wine serves a reply late now and then";
  const std::vector<std::int64_t> errors{12'345, 17'700, 196'001, 0, -3, 999'999};
  TestServer.SetNtpRule(
      InterleavedReply({.Reply = {.TransmitAfterReceiveNs = 20'000}, .TxErrorsNs = errors}));
  Probe.Run("127.0.0.1", TestHost);

  // The reference server is asked as in a plain run; the test server with 2500 pairs.
  const auto ref = NtpRequests(Reference);
  const auto test = NtpRequests(TestServer);
  ASSERT_EQ(ref.size(), 2500u);
  ASSERT_EQ(test.size(), 5000u);
  for (std::size_t call = 0; call < 2500; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    ASSERT_EQ(ref[call].Bytes[0], 0x0B);
    const auto& a = test[2 * call].Bytes;
    const auto& b = test[2 * call + 1].Bytes;
    ASSERT_TRUE(InInterleavedForm(a));
    ASSERT_TRUE(InInterleavedForm(b));
    ASSERT_EQ(a[0], 0x23);
    ASSERT_EQ(b[0], 0x23);
    // B names the Receive Timestamp of A's reply, which the responder made from A's arrival.
    const TNTPTimestamp arrival = NtpTimestampFromReading(test[2 * call].Arrival);
    ASSERT_EQ(Word64At(b, 24), NTPTimestampToRaw(arrival) | 1);
    // No stamp of a request repeats.
    ASSERT_LT(Word64At(a, 32), Word64At(a, 40));
    ASSERT_LT(Word64At(a, 40), Word64At(b, 32));
    ASSERT_LT(Word64At(b, 32), Word64At(b, 40));
  }

  // Slot s holds pair s, whose B got interleaved reply s (the warm-up's was reply 0).
  const TInterleavedValues& values = Probe.InterleavedValues();
  EXPECT_EQ(values.Pairs, 2499);
  EXPECT_EQ(values.AnsweredCount(), 2499);
  EXPECT_FALSE(values.Answered[0]);
  for (int s = 1; s < SampleCount; ++s) {
    const std::int64_t error = errors[static_cast<std::size_t>(s) % errors.size()];
    ASSERT_EQ(values.TxErrorNs[s], error) << "slot " << s;
    ASSERT_EQ(values.TrueTxRxNs[s], 20'000 + error) << "slot " << s;
    // The store holds A's reply as it holds the test server's reply of a plain run.
    const TNTPTimestamp rx = NtpTimestampFromReading(test[2 * s].Arrival);
    ASSERT_EQ(Probe.Samples().ServerRXTimes[s],
              NTPToDateTime(MakeTimestamp(LoadBigEndian32(rx.Seconds.data()),
                                          LoadBigEndian32(rx.Fraction.data()) | 1)) *
                  MicrosecondsPerDay);
  }
  EXPECT_EQ(Probe.ExactValues().ServerDiffNs[1], 20'000);
  EXPECT_EQ(Probe.ReplyQuality().Server.Stale, 0);
  EXPECT_EQ(Probe.ReplyQuality().Server.KissOfDeath, 0);
  EXPECT_EQ(Diagnostics.Lines.size(), 5u);
}

TEST_F(InterleavedRun, AServerThatAnswersBasicGivesACompleteRunWithoutErrors) {
  TestServer.SetNtpRule(NtpReply({.TransmitAfterReceiveNs = 5'000}));
  Probe.Run("127.0.0.1", TestHost);
  EXPECT_EQ(NtpRequests(TestServer).size(), 5000u);
  EXPECT_EQ(Probe.InterleavedValues().Pairs, 2499);
  EXPECT_EQ(Probe.InterleavedValues().AnsweredCount(), 0);
  EXPECT_EQ(Probe.ReplyQuality().Server.Stale, 0);
  EXPECT_EQ(Probe.ExactValues().ServerDiffNs[2499], 5'000);
  // A new run starts its pairs afresh.
  TestServer.SetNtpRule(InterleavedReply());
  Probe.StartRun("127.0.0.1", TestHost);
  Probe.NextCall();
  Probe.NextCall();
  EXPECT_EQ(Probe.InterleavedValues().Pairs, 1);
  EXPECT_EQ(Probe.InterleavedValues().AnsweredCount(), 1);
}

TEST_F(InterleavedRun, ALateReplyToAnEarlierBIsDroppedWhereverItArrives) {
  // B of slot 1 gets no reply within its wait: the responder holds it back until A of slot 2
  // arrives and sends it just before A's own reply, so that it arrives while A's receive waits
  // however busy the machine is.
  const TResponderRule server = InterleavedReply({.TxErrorsNs = {1'000, 2'000, 3'000}});
  auto heldReply = std::make_shared<std::vector<std::uint8_t>>();
  for (int request = 0; request < 3; ++request) TestServer.QueueNtp(server);
  TestServer.QueueNtp([server, heldReply](const TReceivedRequest& request) {
    *heldReply = server(request).Datagrams.at(0);
    return TResponderAction{};
  });
  TestServer.QueueNtp([server, heldReply](const TReceivedRequest& request) {
    TResponderAction action = server(request);
    action.Datagrams.insert(action.Datagrams.begin(), *heldReply);
    return action;
  });
  TestServer.SetNtpRule(server);
  Probe.StartRun("127.0.0.1", TestHost);
  for (int call = 0; call < 4; ++call) Probe.NextCall();

  const TInterleavedValues& values = Probe.InterleavedValues();
  EXPECT_FALSE(values.Answered[1]);
  EXPECT_TRUE(values.Answered[2]);
  EXPECT_TRUE(values.Answered[3]);
  // Interleaved replies 0 to 3 went to the B of calls 0 to 3; the late one was dropped.
  EXPECT_EQ(values.TxErrorNs[2], 3'000);
  EXPECT_EQ(values.TxErrorNs[3], 1'000);
  EXPECT_EQ(Probe.ReplyQuality().Server.Stale, 0);
  EXPECT_EQ(NtpRequests(TestServer).size(), 8u);
}

TEST_F(InterleavedRun, BIsSentOnlyAfterAValidReplyToA) {
  const struct {
    const char* Name;
    TResponderRule FirstReply;
    int Stale, KissOfDeath, Invalid;
  } cases[] = {
      {"no reply", Silence(), 1, 0, 0},
      {"kiss-o'-death", NtpReply({.Stratum = 0, .ReferenceId = {'R', 'A', 'T', 'E'}}), 0, 1, 0},
      {"not synchronised (LI 3)", NtpReply({.LiVnMode = 0xE4}), 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestServer.ClearRequests();
    TestServer.SetNtpRule(InterleavedReply());
    TestServer.QueueNtp(InterleavedReply());  // the warm-up's A and B
    TestServer.QueueNtp(InterleavedReply());
    TestServer.QueueNtp(c.FirstReply);  // A of slot 1
    Probe.StartRun("127.0.0.1", TestHost);
    for (int call = 0; call < 3; ++call) Probe.NextCall();
    EXPECT_EQ(NtpRequests(TestServer).size(), 5u);  // no B in slot 1
    EXPECT_EQ(Probe.InterleavedValues().Pairs, 2);
    EXPECT_FALSE(Probe.InterleavedValues().Answered[1]);
    EXPECT_TRUE(Probe.InterleavedValues().Answered[2]);
    EXPECT_EQ(Probe.ReplyQuality().Server.Stale, c.Stale);
    EXPECT_EQ(Probe.ReplyQuality().Server.KissOfDeath, c.KissOfDeath);
    EXPECT_EQ(Probe.ReplyQuality().Server.Invalid, c.Invalid);
  }
}

// B's reply is judged as any reply: one that says LI 3, stratum 16 and mode 3 is counted
// with the test server's invalid replies, and its pair is not answered interleaved.
TEST_F(InterleavedRun, AnInvalidReplyToBIsCountedAndNeverAnswersThePair) {
  auto requests = std::make_shared<int>(0);
  TestServer.SetNtpRule([requests, rule = InterleavedReply({.TxErrorsNs = {5'000}})](
                            const TReceivedRequest& request) {
    TResponderAction action = rule(request);
    const bool b = ++*requests % 2 == 0;
    if (b && *requests > 2) {         // every B after the warm-up's
      action.Datagrams[0][0] = 0xE3;  // LI 3, version 4, mode 3
      action.Datagrams[0][1] = 16;
    }
    return action;
  });
  Probe.StartRun("127.0.0.1", TestHost);
  for (int call = 0; call < 5; ++call) Probe.NextCall();

  EXPECT_EQ(NtpRequests(TestServer).size(), 10u);
  EXPECT_EQ(Probe.InterleavedValues().Pairs, 4);
  EXPECT_EQ(Probe.InterleavedValues().AnsweredCount(), 0);
  EXPECT_EQ(SummariseInterleaved(Probe.InterleavedValues()).TxErrorUs.Max, 0);
  const TReplyCounts& server = Probe.ReplyQuality().Server;
  EXPECT_EQ(server.Invalid, 4);
  EXPECT_EQ(server.InvalidReasons, (std::set<std::string>{"LI 3", "mode 3", "stratum 16"}));
  // A's replies were valid: the calls keep their samples.
  EXPECT_EQ(Probe.ExactValues().StoredSlots(), 4);
}

}  // namespace
