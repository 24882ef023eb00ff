// The paired exchange and the run through real sockets, against two loopback responders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "no_names_resolver.h"
#include "ntp_responder.h"
#include "recording_sinks.h"
#include "server_version.h"
#include "socket_error_matcher.h"
#include "stale_calls.h"
#include "timestamp_run.h"

using namespace std::chrono_literals;

namespace {

double Micros(const TNTPTimestamp& stamp) {
  return NTPToDateTime(stamp) * MicrosecondsPerDay;
}

bool IsControl(const TReceivedRequest& request) {
  return !request.Bytes.empty() && (request.Bytes[0] & 7) == 6;
}

std::vector<TReceivedRequest> NtpRequests(const TNtpResponder& server) {
  std::vector<TReceivedRequest> result;
  for (auto& request : server.Requests()) {
    if (!IsControl(request)) result.push_back(request);
  }
  return result;
}

std::size_t ControlRequests(const TNtpResponder& server) {
  return server.Requests().size() - NtpRequests(server).size();
}

// The test server's address (see SecondLoopbackHost); tests name the test server by it.
const std::string TestHost = SecondLoopbackHost();

class Exchange : public ::testing::Test {
 protected:
  Exchange() {
    Reference.SetControlRule(ControlReply("version=\"reference 1\""));
    TestServer.SetControlRule(ControlReply("version=\"test 2\""));
    Probe = MakeProbe(TextLocale{});
  }

  std::unique_ptr<TTimestampTest> MakeProbe(const TextLocale& locale) {
    auto probe = std::make_unique<TTimestampTest>(Diagnostics, RefLabel, TestLabel, locale,
                                                  NoNamesResolver());
    probe->SetPorts(Reference.Port(), TestServer.Port());
    return probe;
  }

  // Keeps the store as it is now, for SlotWritten.
  void SnapshotStore() {
    const TSampleView s = Probe->Samples();
    Snapshot = {s.SendTimes, s.ReceiveTimes, s.RefMidTimes, s.ServerRXTimes, s.ServerTXTimes};
  }

  // True when all five arrays hold new values in the slot since the snapshot, false when all
  // hold the old ones.
  bool SlotWritten(int slot) {
    const TSampleView s = Probe->Samples();
    const TSampleArray* now[] = {&s.SendTimes, &s.ReceiveTimes, &s.RefMidTimes, &s.ServerRXTimes,
                                 &s.ServerTXTimes};
    int unchanged = 0;
    for (std::size_t k = 0; k < Snapshot.size(); ++k) {
      if ((*now[k])[slot] == Snapshot[k][slot]) ++unchanged;
    }
    EXPECT_TRUE(unchanged == 0 || unchanged == 5) << "slot " << slot << " partly written";
    return unchanged == 0;
  }

  // The start of a run as Run makes it: the warm-up call, after which slot 1 is next.
  void WarmUp(const std::string& reference = "127.0.0.1", const std::string& test = TestHost) {
    Probe->StartRun(reference, test);
    Probe->NextCall();
  }
  // One stored call into the current slot, then on to the next slot.
  void StoredCall() { Probe->NextCall(); }
  TSampleView Samples() const { return Probe->Samples(); }

  TNtpResponder Reference{"127.0.0.1"};
  TNtpResponder TestServer{TestHost};
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefLabel;
  TRecordingVersionLabel TestLabel;
  std::unique_ptr<TTimestampTest> Probe;
  std::array<TSampleArray, 5> Snapshot{};
};

}  // namespace

TEST_F(Exchange, WholeRunStoresSlots1To2499FromItsOwnCalls) {
  Reference.SetNtpRule(NtpReply({.TransmitAfterReceiveNs = 10'000}));
  TestServer.SetNtpRule(NtpReply({.TransmitAfterReceiveNs = 20'000}));
  Reference.RaisePriority();
  TestServer.RaisePriority();
  SnapshotStore();
  TStaleCalls stale(*Probe);
  std::optional<TClockReading> slot1Receive;
  Probe->OnCallStored = [&, recordStale = Probe->OnCallStored](const TCallRecord& record) {
    recordStale(record);
    if (record.Slot == 1) slot1Receive = record.ReceiveReading;
  };
  int lastProgress = 0;
  int progressCalls = 0;
  Probe->OnProgress = [&](int done) {
    lastProgress = done;
    ++progressCalls;
  };

  Probe->Run("127.0.0.1", TestHost);

  EXPECT_EQ(Probe->SampleIndex(), 2500);
  EXPECT_EQ(progressCalls, 2500);
  EXPECT_EQ(lastProgress, 2500);
  const auto ref = NtpRequests(Reference);
  const auto test = NtpRequests(TestServer);
  ASSERT_EQ(ref.size(), 2500u);
  ASSERT_EQ(test.size(), 2500u);
  // One version query per server, on the first call, before its first NTP request.
  EXPECT_EQ(ControlRequests(Reference), 1u);
  EXPECT_EQ(ControlRequests(TestServer), 1u);
  EXPECT_TRUE(IsControl(Reference.Requests()[0]));
  EXPECT_TRUE(IsControl(TestServer.Requests()[0]));
  EXPECT_EQ(RefLabel.History, std::vector<std::string>{"reference 1"});
  EXPECT_EQ(TestLabel.History, std::vector<std::string>{"test 2"});
  EXPECT_EQ(RefLabel.Repaints, 1);
  EXPECT_EQ(TestLabel.Repaints, 1);

  for (std::size_t call = 0; call < 2500; ++call) {
    const auto& bytes = ref[call].Bytes;
    ASSERT_EQ(bytes.size(), 48u);
    ASSERT_EQ(test[call].Bytes, bytes) << "call " << call + 1;
    ASSERT_EQ(bytes[0], 0x0B);
    ASSERT_TRUE(std::all_of(bytes.begin() + 1, bytes.begin() + 40, [](auto b) { return b == 0; }));
    ASSERT_EQ(bytes[46], 0);
    ASSERT_EQ(bytes[47], 0);
  }

  // The warm-up stored nothing; slot s holds call s + 1, unless the machine was too busy to
  // send a reply within its call's wait: that call is stale and keeps an earlier reply.
  EXPECT_FALSE(SlotWritten(0));
  for (int s = 1; s < SampleCount; ++s) {
    if (stale.ReferenceStale(s)) {
      ASSERT_TRUE(stale.StaleByTheMachine(s, ref[s])) << "slot " << s;
    }
    if (stale.TestStale(s)) {
      ASSERT_TRUE(stale.StaleByTheMachine(s, test[s])) << "slot " << s;
    }
    if (stale.ReferenceStale(s) || stale.TestStale(s)) continue;
    ASSERT_TRUE(SlotWritten(s));
    const TNTPTimestamp refRx = NtpTimestampFromReading(ref[s].Arrival);
    const TNTPTimestamp refTx = NtpTimestampFromReading(ref[s].Arrival, 10'000);
    const TNTPTimestamp testRx = NtpTimestampFromReading(test[s].Arrival);
    const TNTPTimestamp testTx = NtpTimestampFromReading(test[s].Arrival, 20'000);
    ASSERT_EQ(Samples().RefMidTimes[s],
              (NTPToDateTime(refRx) + NTPToDateTime(refTx)) * HalfMicrosecondsPerDay);
    ASSERT_EQ(Samples().ServerRXTimes[s], Micros(testRx));
    ASSERT_EQ(Samples().ServerTXTimes[s], Micros(testTx));
    // The send time is the request's Transmit at full millisecond resolution.
    const double requestTransmit = Micros(TimestampAt(ref[s].Bytes, 40));
    ASSERT_GE(Samples().SendTimes[s], requestTransmit - 0.5);
    ASSERT_LT(Samples().SendTimes[s], requestTransmit + 1e6 / 65'536.0 + 0.5);
    // Read after the reference reply, before the request to the test server went out.
    ASSERT_LE(Samples().SendTimes[s], Samples().ReceiveTimes[s]);
    ASSERT_LE(Samples().ReceiveTimes[s], Samples().ServerRXTimes[s] + 0.5);
  }

  // The quick check: the test server's reply of slot 1 and the local receive time (a busy
  // machine's stale slot 1 has another reply to show).
  if (stale.ReferenceStale(1) || stale.TestStale(1)) return;
  ASSERT_TRUE(slot1Receive);
  TNTPTimestamp receiveStamp;
  DateTimeToNTP(DateTimeFromReading(*slot1Receive), receiveStamp);
  EXPECT_EQ(Samples().ReceiveTimes[1], DateTimeFromReading(*slot1Receive) * MicrosecondsPerDay);
  const TNTPTimestamp rx = NtpTimestampFromReading(test[1].Arrival);
  EXPECT_EQ(Diagnostics.Lines,
            (std::vector<std::string>{
                "Ref: " + NTPTimestampToText(rx),
                "Org: " + NTPTimestampToText(TimestampAt(test[1].Bytes, 40)),
                " RX: " + NTPTimestampToText(rx),
                " TX: " + NTPTimestampToText(NtpTimestampFromReading(test[1].Arrival, 20'000)),
                "Rcv: " + NTPTimestampToText(receiveStamp),
            }));
}

TEST_F(Exchange, EveryRunBeginsWithItsOwnWarmUp) {
  Probe->Run("127.0.0.1", TestHost);
  SnapshotStore();
  Probe->Run("127.0.0.1", TestHost);
  EXPECT_EQ(NtpRequests(Reference).size(), 5000u);
  EXPECT_EQ(NtpRequests(TestServer).size(), 5000u);
  EXPECT_EQ(ControlRequests(Reference), 1u);
  EXPECT_EQ(ControlRequests(TestServer), 1u);
  EXPECT_FALSE(SlotWritten(0));
  for (int s = 1; s < SampleCount; ++s) ASSERT_TRUE(SlotWritten(s));
  // The second run's quick check in place of the first's: five lines, then at most the
  // warnings of a machine too busy to read every reply within its wait.
  ASSERT_GE(Diagnostics.Lines.size(), 5u);
  for (std::size_t k = 0; k < Diagnostics.Lines.size(); ++k) {
    const std::string& line = Diagnostics.Lines[k];
    EXPECT_EQ(k < 5, !line.starts_with("Stale replies from the ")) << line;
  }
  // A finished run takes no further call: it would write past the last slot.
  EXPECT_TRUE(Probe->RunComplete());
  EXPECT_THROW(Probe->NextCall(), std::logic_error);
  EXPECT_EQ(NtpRequests(Reference).size(), 5000u);
  EXPECT_EQ(NtpRequests(TestServer).size(), 5000u);
}

TEST_F(Exchange, WarmUpStoresAndPrintsNothing) {
  SnapshotStore();
  std::vector<int> storedSlots;
  Probe->OnCallStored = [&](const TCallRecord& call) { storedSlots.push_back(call.Slot); };
  Probe->StartRun("127.0.0.1", TestHost);
  Diagnostics.Append("earlier line");
  Probe->NextCall();
  EXPECT_TRUE(storedSlots.empty());
  EXPECT_EQ(Probe->SampleIndex(), 1);
  for (int s = 0; s < SampleCount; ++s) ASSERT_FALSE(SlotWritten(s));
  EXPECT_EQ(Diagnostics.Lines, std::vector<std::string>{"earlier line"});
  EXPECT_EQ(NtpRequests(Reference).size(), 1u);
  EXPECT_EQ(NtpRequests(TestServer).size(), 1u);
}

TEST_F(Exchange, QuickCheckLinesShowTheTestServersReply) {
  TestServer.QueueNtp(NtpReply());  // the warm-up
  TestServer.QueueNtp(NtpReply({
      .Reference = MakeTimestamp(0xCECFFFD1, 0x80000000),
      .Originate = MakeTimestamp(0xCECFFFD1, 0xFFE5C91D),
      .Receive = MakeTimestamp(0xCECFFFD2, 0),
      .Transmit = MakeTimestamp(0xCECFFFD2, 0x00010000),
  }));
  std::optional<TClockReading> receive;
  Probe->OnCallStored = [&](const TCallRecord& record) { receive = record.ReceiveReading; };
  WarmUp();
  StoredCall();
  ASSERT_EQ(Diagnostics.Lines.size(), 5u);
  EXPECT_EQ(Diagnostics.Lines[0], "Ref: 2009-Dec-14 00:05:37.500000");
  EXPECT_EQ(Diagnostics.Lines[1], "Org: 2009-Dec-14 00:05:37.999600");
  EXPECT_EQ(Diagnostics.Lines[2], " RX: 2009-Dec-14 00:05:38.000000");
  EXPECT_EQ(Diagnostics.Lines[3], " TX: 2009-Dec-14 00:05:38.000015");
  TNTPTimestamp receiveStamp;
  DateTimeToNTP(DateTimeFromReading(*receive), receiveStamp);
  EXPECT_EQ(Diagnostics.Lines[4], "Rcv: " + NTPTimestampToText(receiveStamp));
  // Printed once per run: the next stored call leaves the lines alone.
  StoredCall();
  EXPECT_EQ(Diagnostics.Lines.size(), 5u);
  EXPECT_EQ(Diagnostics.Lines[2], " RX: 2009-Dec-14 00:05:38.000000");
}

TEST_F(Exchange, QuickCheckUsesTheLocale) {
  TextLocale german;
  german.ShortMonthNames[11] = "Dez";
  german.TimeSeparator = ".";
  german.DecimalSeparator = ",";
  Probe = MakeProbe(german);
  TestServer.SetNtpRule(NtpReply({.Receive = MakeTimestamp(0xCECFFFD2, 0x80000000)}));
  WarmUp();
  StoredCall();
  ASSERT_EQ(Diagnostics.Lines.size(), 5u);
  EXPECT_EQ(Diagnostics.Lines[2], " RX: 2009-Dez-14 00.05.38,500000");
}

TEST_F(Exchange, LaterCallsAndRunsWithTheSameHostsMakeNoVersionQuery) {
  WarmUp();
  StoredCall();
  StoredCall();
  WarmUp();  // a second run with the same texts
  StoredCall();
  EXPECT_EQ(ControlRequests(Reference), 1u);
  EXPECT_EQ(ControlRequests(TestServer), 1u);
  EXPECT_EQ(NtpRequests(Reference).size(), 5u);
  EXPECT_EQ(NtpRequests(TestServer).size(), 5u);
  EXPECT_EQ(RefLabel.History.size(), 1u);
  EXPECT_EQ(TestLabel.History.size(), 1u);
}

TEST_F(Exchange, HostChangeReconnectsOnlyThatClientAndQueriesItsVersion) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine cannot serve from 127.0.0.3 (see TestHost)";
  TNtpResponder third("127.0.0.3", TestServer.Port());
  third.SetControlRule(ControlReply("version=\"third 3\""));
  WarmUp();
  StoredCall();
  const auto referenceSource = [&] { return Reference.Requests().back().SourcePort; };
  const std::uint16_t refPort = referenceSource();

  WarmUp("127.0.0.1", "127.0.0.3");
  StoredCall();
  EXPECT_EQ(TestLabel.History, (std::vector<std::string>{"test 2", "third 3"}));
  EXPECT_EQ(ControlRequests(third), 1u);
  EXPECT_EQ(NtpRequests(third).size(), 2u);
  EXPECT_EQ(TestServer.RequestCount(), 3u);  // nothing after the change
  // The reference client was left alone: same socket, no new query.
  EXPECT_EQ(referenceSource(), refPort);
  EXPECT_EQ(RefLabel.History, std::vector<std::string>{"reference 1"});
  EXPECT_EQ(ControlRequests(Reference), 1u);

  // Another text for the same address is a change too.
  WarmUp("localhost", "127.0.0.3");
  EXPECT_EQ(ControlRequests(Reference), 2u);
  EXPECT_EQ(RefLabel.History.size(), 2u);
  EXPECT_EQ(ControlRequests(third), 1u);
}

TEST_F(Exchange, SilentReferenceLeavesTheOldReplyInUse) {
  const TNTPTimestamp rx = MakeTimestamp(0xCECFFFD1, 0x40000000);
  const TNTPTimestamp tx = MakeTimestamp(0xCECFFFD1, 0x50000000);
  Reference.QueueNtp(NtpReply({.Receive = rx, .Transmit = tx}));
  Reference.SetNtpRule(Silence());
  std::vector<TNTPPacket> refReplies;
  Probe->OnCallStored = [&](const TCallRecord& call) { refReplies.push_back(call.RefReply); };
  WarmUp();
  for (int call = 0; call < 3; ++call) {
    const auto start = std::chrono::steady_clock::now();
    StoredCall();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 48ms);
  }
  // Every call takes the warm-up's reply, as it came.
  const TNTPTimestamp warmUpTransmit = TimestampAt(NtpRequests(Reference)[0].Bytes, 40);
  ASSERT_EQ(refReplies.size(), 3u);
  for (const TNTPPacket& reply : refReplies) {
    EXPECT_EQ(reply.OriginateTimestamp, warmUpTransmit);
    EXPECT_EQ(reply.ReceiveTimestamp, rx);
    EXPECT_EQ(reply.TransmitTimestamp, tx);
  }
  const double mid = (NTPToDateTime(rx) + NTPToDateTime(tx)) * HalfMicrosecondsPerDay;
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(Samples().RefMidTimes[s], mid);
    // The test server still answers each call afresh.
    EXPECT_EQ(Samples().ServerRXTimes[s],
              Micros(NtpTimestampFromReading(NtpRequests(TestServer)[s].Arrival)));
  }
}

TEST_F(Exchange, ReferenceThatNeverAnsweredGives1900) {
  Reference.SetNtpRule(Silence());
  WarmUp();
  StoredCall();
  EXPECT_EQ(Samples().RefMidTimes[1], (2.0 + 2.0) * HalfMicrosecondsPerDay);
  EXPECT_EQ(NtpRequests(Reference).size(), 2u);
}

TEST_F(Exchange, ShortReplyKeepsTheOldTailBytes) {
  const TNTPTimestamp oldTx = MakeTimestamp(0xCECFFFD1, 0x11110000);
  const TNTPTimestamp newRx = MakeTimestamp(0xCECFFFD3, 0x22220000);
  TestServer.QueueNtp(NtpReply({.Transmit = oldTx}));
  TestServer.QueueNtp(NtpReply({.Receive = newRx, .Length = 40}));
  std::optional<TNTPPacket> reply;
  Probe->OnCallStored = [&](const TCallRecord& call) { reply = call.TestReply; };
  WarmUp();
  StoredCall();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->ReceiveTimestamp, newRx);
  EXPECT_EQ(reply->TransmitTimestamp, oldTx);
  EXPECT_EQ(Samples().ServerRXTimes[1], Micros(newRx));
  EXPECT_EQ(Samples().ServerTXTimes[1], Micros(oldTx));
}

TEST_F(Exchange, LateReplyToAnEarlierRequestIsDroppedAndTheNextCallTakesItsOwn) {
  // The second call's reply leaves 250 ms late, far after its wait has ended however busy the
  // machine, and is queued when the third call receives. A server that echoes the request's
  // Transmit as Originate gets its late reply dropped there; one that does not echo it has it
  // taken, as any reply.
  const struct {
    const char* Name;
    bool ReferenceLags;
    bool Echoes;
    int Slot2Reply;  // the reply (numbered by request from 1, the warm-up) in slot 2
  } cases[] = {
      {"reference echoes", true, true, 3},
      {"test echoes", false, true, 3},
      {"test without echo", false, false, 2},
  };
  // Every reply waits at least 1 ms, so that each request carries its own millisecond and
  // a late reply can be told from a fresh one.
  Reference.SetNtpRule(NtpReply({.Delay = 1ms}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TNtpResponder& lagging = c.ReferenceLags ? Reference : TestServer;
    const auto rx = [](std::uint32_t n) { return MakeTimestamp(0xCECFFFD0 + n, 0); };
    std::optional<TNTPTimestamp> originate;
    if (!c.Echoes) originate = MakeTimestamp(0xCECF0000, 0);
    for (std::uint32_t n = 1; n <= 4; ++n) {
      lagging.QueueNtp(NtpReply({.Originate = originate,
                                 .Receive = rx(n),
                                 .Transmit = rx(n),
                                 .Delay = n == 2 ? 250ms : 1ms}));
    }
    std::vector<TNTPPacket> replies;
    Probe->OnCallStored = [&](const TCallRecord& call) {
      replies.push_back(c.ReferenceLags ? call.RefReply : call.TestReply);
    };
    WarmUp();
    StoredCall();  // its reply comes too late: slot 1 holds the warm-up's reply
    std::this_thread::sleep_for(300ms);
    StoredCall();
    StoredCall();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].ReceiveTimestamp, rx(1));
    EXPECT_EQ(replies[1].ReceiveTimestamp, rx(c.Slot2Reply));
    EXPECT_EQ(replies[2].ReceiveTimestamp, rx(c.Slot2Reply + 1));
    const TReplyCounts& counts =
        c.ReferenceLags ? Probe->ReplyQuality().Reference : Probe->ReplyQuality().Server;
    EXPECT_EQ(counts.Stale, c.Echoes ? 1 : 3);
  }
}

TEST_F(Exchange, ExactValuesCoverOnlyCallsWithFreshValidRepliesFromBoth) {
  // Requests 1 (the warm-up) to 7, slots 1 to 6. The reference misses request 3 (slot 2) and
  // kisses request 6 (slot 5); the test server is unsynchronised at request 5 (slot 4).
  for (int request = 1; request <= 7; ++request) {
    if (request == 3) {
      Reference.QueueNtp(Silence());
    } else if (request == 6) {
      Reference.QueueNtp(NtpReply({.Stratum = 0, .ReferenceId = {'R', 'A', 'T', 'E'}}));
    } else {
      Reference.QueueNtp(NtpReply());
    }
    TestServer.QueueNtp(request == 5 ? NtpReply({.LiVnMode = 0xE4, .Stratum = 16}) : NtpReply());
  }
  WarmUp();
  for (int slot = 1; slot <= 6; ++slot) StoredCall();

  const TExactValues& exact = Probe->ExactValues();
  const bool paired[] = {false, true, false, true, false, false, true};
  for (int slot = 0; slot <= 6; ++slot) EXPECT_EQ(exact.Stored[slot], paired[slot]) << slot;
  EXPECT_EQ(exact.StoredSlots(), 3);
  const TReplyQuality& quality = Probe->ReplyQuality();
  EXPECT_EQ(quality.Reference.Stale, 1);
  EXPECT_EQ(quality.Reference.KissOfDeath, 1);
  EXPECT_EQ(quality.Reference.Invalid, 0);
  EXPECT_EQ(quality.Server.Stale, 0);
  EXPECT_EQ(quality.Server.Invalid, 1);
  EXPECT_EQ(quality.Server.InvalidReasons, (std::set<std::string>{"LI 3", "stratum 16"}));
  // The sample store keeps every call, as the window's charts show it.
  EXPECT_EQ(Samples().ServerRXTimes[4],
            Micros(NtpTimestampFromReading(NtpRequests(TestServer)[4].Arrival)));
}

#ifdef __linux__
constexpr TClientStamps SystemStamps = TClientStamps::Kernel;
#else
constexpr TClientStamps SystemStamps = TClientStamps::User;
#endif

// On Linux the client's times are the kernel's: each test request left before the server took
// it and its reply arrived after the server answered; the path delay is the test server's
// round trip less its TX - RX, here 30 us that it wrote and did not wait.
TEST_F(Exchange, ClientTimesAreTheKernelsAndThePathDelayIsTheRoundTripLessTxRx) {
  Reference.SetNtpRule(NtpReply());
  TestServer.SetNtpRule(NtpReply({.TransmitAfterReceiveNs = 30'000}));
  std::vector<TClientTimes> testTimes;
  Probe->OnCallStored = [&](const TCallRecord& call) { testTimes.push_back(call.TestTimes); };
  WarmUp();
  for (int slot = 1; slot <= 20; ++slot) StoredCall();

  const TExactValues& exact = Probe->ExactValues();
  EXPECT_EQ(exact.ReferenceStamps.Stamps(), SystemStamps);
  EXPECT_EQ(exact.ServerStamps.Stamps(), SystemStamps);
  const std::vector<TReceivedRequest> requests = NtpRequests(TestServer);
  for (int slot = 1; slot <= 20; ++slot) {
    const TClientTimes& times = testTimes[slot - 1];
    ASSERT_TRUE(exact.Stored[slot]);
    EXPECT_EQ(exact.ServerDiffNs[slot], 30'000);
    EXPECT_EQ(exact.PathDelayNs[slot], times.RoundTripNs() - 30'000) << slot;
    EXPECT_LT(times.Send.TotalNanoseconds(), requests[slot].Arrival.TotalNanoseconds()) << slot;
    EXPECT_GT(times.Receive.TotalNanoseconds(), requests[slot].Answered->TotalNanoseconds())
        << slot;
  }
}

// Without stamps a call's times come from the user-space clock, call by call: a run that loses
// them half-way is mixed, the next one all user.
TEST_F(Exchange, CallsWithoutKernelStampsTakeTheUserClock) {
  Reference.SetNtpRule(NtpReply());
  TestServer.SetNtpRule(NtpReply());
  std::vector<TClientTimes> testTimes;
  Probe->OnCallStored = [&](const TCallRecord& call) { testTimes.push_back(call.TestTimes); };
  WarmUp();
  for (int slot = 1; slot <= 6; ++slot) {
    if (slot == 4) Probe->SetKernelStamps(false);
    StoredCall();
  }
  const bool kernel = SystemStamps == TClientStamps::Kernel;
  for (int slot = 1; slot <= 6; ++slot) {
    EXPECT_EQ(testTimes[slot - 1].KernelSend, kernel && slot < 4) << slot;
    EXPECT_EQ(testTimes[slot - 1].KernelReceive, kernel && slot < 4) << slot;
    EXPECT_GT(Probe->ExactValues().PathDelayNs[slot], 0) << slot;
  }
  const TClientStamps halfWay = kernel ? TClientStamps::Mixed : TClientStamps::User;
  EXPECT_EQ(Probe->ExactValues().ReferenceStamps.Stamps(), halfWay);
  EXPECT_EQ(Probe->ExactValues().ServerStamps.Stamps(), halfWay);

  WarmUp();
  StoredCall();
  EXPECT_EQ(Probe->ExactValues().ReferenceStamps.Stamps(), TClientStamps::User);
  EXPECT_EQ(Probe->ExactValues().ServerStamps.Stamps(), TClientStamps::User);
}

TEST_F(Exchange, RunAgainstALaggingServerIsStaleOnlyInItsLateCalls) {
  // Every 100th request of the test server is answered 250 ms late: 25 in a run, each far past
  // the call's 48 ms wait however late a busy machine lets the client look. A reference that
  // answers at once lets several calls share a millisecond, and so a Transmit Timestamp: a
  // late call's kept reply then carries its own call's Originate.
  const struct {
    const char* Name;
    std::chrono::milliseconds ReferenceDelay;
  } cases[] = {{"reference at once", 0ms}, {"reference after 1 ms", 1ms}};
  Reference.RaisePriority();
  TestServer.RaisePriority();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Reference.SetNtpRule(NtpReply({.Delay = c.ReferenceDelay}));
    auto requests = std::make_shared<std::atomic<int>>(0);
    TestServer.SetNtpRule([requests](const TReceivedRequest& request) {
      const bool late = ++*requests % 100 == 0;
      return NtpReply({.Delay = late ? 250ms : 0ms})(request);
    });
    Reference.ClearRequests();
    TestServer.ClearRequests();
    TStaleCalls stale(*Probe);

    Probe->Run("127.0.0.1", TestHost);

    // Slot s holds request s + 1 (the warm-up was request 1). A late one is stale and keeps
    // the slot before's reply, unless the machine kept the client from looking until the reply
    // had come; any other stale slot is one that the machine made late (see TStaleCalls);
    // every other slot holds its own reply, with the server's true receive time.
    const auto test = NtpRequests(TestServer);
    const auto reference = NtpRequests(Reference);
    ASSERT_EQ(test.size(), 2500u);
    ASSERT_EQ(reference.size(), 2500u);
    int testStale = 0;
    int referenceStale = 0;
    for (int s = 1; s < SampleCount; ++s) {
      const bool late = (s + 1) % 100 == 0;
      if (late) {
        ASSERT_TRUE(stale.TestStale(s) || stale.AnsweredBeforeTheCallEnded(s, test[s]))
            << "slot " << s;
      } else if (stale.TestStale(s)) {
        ASSERT_TRUE(stale.StaleByTheMachine(s, test[s])) << "slot " << s;
      }
      if (stale.ReferenceStale(s)) {
        ASSERT_TRUE(stale.StaleByTheMachine(s, reference[s])) << "slot " << s;
      }
      testStale += stale.TestStale(s);
      referenceStale += stale.ReferenceStale(s);
      if (s == 1) continue;
      const TNTPTimestamp ownRx = NtpTimestampFromReading(test[s].Arrival);
      if (stale.TestStale(s)) {
        ASSERT_EQ(Samples().ServerRXTimes[s], Samples().ServerRXTimes[s - 1]) << "slot " << s;
      } else {
        ASSERT_EQ(Samples().ServerRXTimes[s], Micros(ownRx)) << "slot " << s;
      }
    }
    EXPECT_EQ(Probe->ReplyQuality().Server.Stale, testStale);
    EXPECT_EQ(Probe->ReplyQuality().Reference.Stale, referenceStale);
  }
}

TEST_F(Exchange, ErrorInTheKthCallEndsTheRunKeepingEarlierSlots) {
  SnapshotStore();
  std::vector<std::uint8_t> tooLong(49);
  for (std::size_t i = 0; i < tooLong.size(); ++i) tooLong[i] = static_cast<std::uint8_t>(i);
  for (int call = 1; call < 5; ++call) TestServer.QueueNtp(NtpReply());
  TestServer.QueueNtp(RawReply(tooLong));  // call 5
  EXPECT_THAT([&] { Probe->Run("127.0.0.1", TestHost); },
              ThrowsSocketError(10040, "Socket Error # 10040\r\nMessage too long."));
  for (int s = 1; s <= 3; ++s) EXPECT_TRUE(SlotWritten(s)) << s;
  for (int s = 4; s < SampleCount; ++s) ASSERT_FALSE(SlotWritten(s)) << s;
  EXPECT_FALSE(SlotWritten(0));
  EXPECT_EQ(Probe->SampleIndex(), 4);
  EXPECT_EQ(NtpRequests(Reference).size(), 5u);
  EXPECT_EQ(NtpRequests(TestServer).size(), 5u);

  // The receive buffer kept the datagram's first 48 bytes: a next run against a silent test
  // server takes them as its replies.
  TestServer.SetNtpRule(Silence());
  std::optional<TNTPPacket> kept;
  Probe->OnCallStored = [&](const TCallRecord& call) { kept = call.TestReply; };
  WarmUp();
  StoredCall();
  ASSERT_TRUE(kept);
  std::vector<std::uint8_t> keptBytes(NTPPacketSize);
  std::memcpy(keptBytes.data(), &*kept, NTPPacketSize);
  EXPECT_TRUE(std::equal(keptBytes.begin(), keptBytes.end(), tooLong.begin()));
}

// An empty datagram answers nothing: the call's wait goes on and takes the reply behind it.
TEST_F(Exchange, AnEmptyDatagramDoesNotEndTheCallsWait) {
  TestServer.QueueNtp(NtpReply());  // the warm-up
  TestServer.QueueNtp([](const TReceivedRequest& request) {
    TResponderAction action = NtpReply()(request);
    action.Datagrams.insert(action.Datagrams.begin(), std::vector<std::uint8_t>{});
    return action;
  });
  WarmUp();
  StoredCall();
  EXPECT_EQ(Probe->ReplyQuality().Server.Stale, 0);
  EXPECT_EQ(Probe->ExactValues().StoredSlots(), 1);
}

TEST_F(Exchange, UnresolvableTestHostEndsTheRunInItsFirstCall) {
  SnapshotStore();
  Diagnostics.Append("lines of an earlier run");
  EXPECT_THAT([&] { Probe->Run("127.0.0.1", "ntp.nowhere.example"); },
              testing::ThrowsMessage<ESocketError>(
                  testing::StrEq("Socket Error # 11001\r\nHost not found.")));
  for (int s = 0; s < SampleCount; ++s) ASSERT_FALSE(SlotWritten(s));
  EXPECT_TRUE(Diagnostics.Lines.empty());
  // What was done stays done: the reference client is connected and its label set.
  EXPECT_EQ(RefLabel.History, std::vector<std::string>{"reference 1"});
  EXPECT_TRUE(TestLabel.History.empty());
  EXPECT_EQ(NtpRequests(Reference).size(), 0u);
  EXPECT_EQ(TestServer.RequestCount(), 0u);
  // A next run with a test host that resolves connects only the test client.
  WarmUp();
  EXPECT_EQ(ControlRequests(Reference), 1u);
  EXPECT_EQ(TestLabel.History, std::vector<std::string>{"test 2"});
}

TEST_F(Exchange, UnresolvableReferenceHostLeavesTheTestClientAlone) {
  EXPECT_THROW(Probe->Run("ntp.nowhere.example", "127.0.0.2"), ESocketError);
  // The reference client is handled completely before the test client is touched.
  EXPECT_EQ(TestServer.RequestCount(), 0u);
  EXPECT_TRUE(TestLabel.History.empty());
  EXPECT_EQ(Reference.RequestCount(), 0u);
  EXPECT_TRUE(RefLabel.History.empty());
}

TEST_F(Exchange, TestServerOnIPv6FailsAsOnIPv4) {
  using testing::StrEq;
  using testing::ThrowsMessage;
  TNtpResponder server6("::1");
  server6.QueueNtp(NtpReply());
  server6.QueueNtp(NtpReply());
  server6.QueueNtp(RawReply(std::vector<std::uint8_t>(49, 0x5A)));  // call 3
  Probe->SetPorts(Reference.Port(), server6.Port());
  EXPECT_THAT([&] { Probe->Run("127.0.0.1", "::1"); },
              ThrowsMessage<ESocketError>(StrEq("Socket Error # 10040\r\nMessage too long.")));
  EXPECT_EQ(Probe->SampleIndex(), 2);
  EXPECT_EQ(TestLabel.History, std::vector<std::string>{"ntp test responder"});

  if (RunningUnderWine()) return;  // Wine reports no closed UDP port
  // Another spelling of the host reconnects, now to a port where nothing listens: the
  // ICMPv6 port unreachable ends the run in the version query.
  Probe->SetPorts(Reference.Port(), ClosedUdpPort("::1"));
  EXPECT_THAT(
      [&] { Probe->Run("127.0.0.1", "[::1]"); },
      ThrowsMessage<ESocketError>(StrEq("Socket Error # 10054\r\nConnection reset by peer.")));
  EXPECT_EQ(TestLabel.History.size(), 1u);
}

TEST_F(Exchange, TestMachineWithoutNtpServiceResetsEveryRun) {
  // Wine does not report the closed port (an accepted difference from Windows): every
  // receive would time out and the run take its full four minutes.
  if (RunningUnderWine()) GTEST_SKIP() << "Wine reports no closed UDP port";
  Probe->SetPorts(Reference.Port(), ClosedUdpPort("127.0.0.2"));
  TestLabel.Text = "shown before";
  for (int run = 1; run <= 2; ++run) {
    EXPECT_THAT([&] { Probe->Run("127.0.0.1", TestHost); },
                testing::ThrowsMessage<ESocketError>(
                    testing::StrEq("Socket Error # 10054\r\nConnection reset by peer.")));
    // The first run fails in the version query: the label keeps its text, the client
    // counts as connected. The second fails in the exchange's own receive, after the
    // reference's exchange.
    EXPECT_EQ(TestLabel.Text, "shown before");
    EXPECT_TRUE(TestLabel.History.empty());
    EXPECT_EQ(NtpRequests(Reference).size(), static_cast<std::size_t>(run - 1));
  }
  EXPECT_EQ(ControlRequests(Reference), 1u);
}
