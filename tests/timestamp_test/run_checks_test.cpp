// What the core judges of a run's replies: exact nanosecond differences, stale, kiss-o'-death
// and invalid replies, and the run's statistics.
#include <gtest/gtest.h>

#include <vector>

#include "client_times.h"
#include "exact_values.h"
#include "ntp_responder.h"
#include "ntp_timestamps.h"
#include "reply_quality.h"
#include "reply_warnings.h"
#include "summary_stats.h"

namespace {

TEST(ExactValues, AddFillsOneSlotFromTheCallRecord) {
  TNTPPacket request{};
  TNTPPacket ref{};
  ref.ReceiveTimestamp = MakeTimestamp(1000, 0);
  ref.TransmitTimestamp = MakeTimestamp(1000, 0x4000'0000);  // mid: 1000.125 s
  TNTPPacket test{};
  test.ReceiveTimestamp = MakeTimestamp(1000, 0x2000'0000);   // 1000.125 s
  test.TransmitTimestamp = MakeTimestamp(1000, 0x3000'0000);  // 1000.1875 s
  // The store's readings are not the exact values' client times.
  TCallRecord call{7, {1, 0}, {2, 0}, request, ref, test};
  call.RefTimes = {{1'700'000'000, 123'456'789}, {1'700'000'001, 4'000}, true, false};
  call.TestTimes = {{1'700'000'001, 5'000}, {1'700'000'001, 62'600'000}, false, false};

  TExactValues exact;
  exact.Add(call);
  EXPECT_EQ(exact.ServerDiffNs[7], 62'500'000);
  EXPECT_EQ(exact.RXOffsetNs[7], 0);
  EXPECT_EQ(exact.TXOffsetNs[7], 62'500'000);
  EXPECT_EQ(exact.ClientDiffNs[7], 876'547'211);
  EXPECT_EQ(exact.PathDelayNs[7], 62'595'000 - 62'500'000);
  for (int i = 0; i < SampleCount; ++i) EXPECT_EQ(exact.Stored[i], i == 7) << i;
  EXPECT_EQ(exact.ReferenceStamps.Stamps(), TClientStamps::Mixed);
  EXPECT_EQ(exact.ServerStamps.Stamps(), TClientStamps::User);
}

// The path delay takes the server's true transmit time where the pair was answered
// interleaved (B's reply's Transmit), else A's reply's Transmit.
TEST(ExactValues, PathDelayOfAPairTakesTheTrueTransmitTimeOnlyWhenAnsweredInterleaved) {
  TNTPPacket request{};
  TNTPPacket ref{};
  TNTPPacket first{};  // A's reply: RX 1000 s, TX 1000 s + 10 us (basic)
  first.ReceiveTimestamp = MakeTimestamp(1000, 0);
  first.TransmitTimestamp = AddNanoseconds(first.ReceiveTimestamp, 10'000);
  TNTPPacket second{};  // B's reply, interleaved: A's reply really left at RX + 25 us
  second.TransmitTimestamp = AddNanoseconds(first.ReceiveTimestamp, 25'000);
  const TClientTimes times{{5, 0}, {5, 60'000}, true, true};  // 60 us round trip

  const struct {
    TPairAnswer Answer;
    std::int64_t PathDelayNs;
  } cases[] = {{TPairAnswer::Interleaved, 35'000},
               {TPairAnswer::Basic, 50'000},
               {TPairAnswer::None, 50'000}};
  for (const auto& c : cases) {
    const TPairRecord pair{request, true, request, second, 48, c.Answer};
    TCallRecord call{3, {}, {}, request, ref, first, 48, 48, &pair};
    call.TestTimes = times;
    TExactValues exact;
    exact.Add(call);
    EXPECT_EQ(exact.PathDelayNs[3], c.PathDelayNs) << static_cast<int>(c.Answer);
    EXPECT_EQ(exact.ServerStamps.Stamps(), TClientStamps::Kernel);
  }
}

// Each time is the kernel's where there is a stamp; a server's run is "kernel" only when every
// time of its paired calls was, "user" when none was.
TEST(ClientTimes, EachTimeFromItsStampElseTheUserClockAndTheRunSaysWhich) {
  const TClockReading userSend{10, 100}, userReceive{10, 900}, kernelSend{10, 200},
      kernelReceive{10, 800};
  const TClientTimes both = ChooseClientTimes(userSend, userReceive, kernelSend, kernelReceive);
  EXPECT_EQ(both.RoundTripNs(), 600);
  EXPECT_TRUE(both.KernelSend && both.KernelReceive);
  const TClientTimes sendOnly = ChooseClientTimes(userSend, userReceive, kernelSend, {});
  EXPECT_EQ(sendOnly.RoundTripNs(), 700);
  EXPECT_TRUE(sendOnly.KernelSend && !sendOnly.KernelReceive);
  const TClientTimes none = ChooseClientTimes(userSend, userReceive, {}, {});
  EXPECT_EQ(none.RoundTripNs(), 800);

  const struct {
    std::vector<TClientTimes> Calls;
    std::optional<TClientStamps> Stamps;
  } cases[] = {{{}, std::nullopt},
               {{both, both}, TClientStamps::Kernel},
               {{none, none}, TClientStamps::User},
               {{both, none}, TClientStamps::Mixed},
               {{sendOnly}, TClientStamps::Mixed}};
  for (const auto& c : cases) {
    TStampTally tally;
    for (const TClientTimes& call : c.Calls) tally.Add(call);
    EXPECT_EQ(tally.Stamps(), c.Stamps) << c.Calls.size();
  }
}

TEST(ReplyQuality, StaleAndKissOfDeathReplies) {
  TNTPPacket request{};
  request.TransmitTimestamp = MakeTimestamp(3'900'000'000, 0x1234'0000);
  TNTPPacket fresh{};
  fresh.Stratum = 2;
  fresh.OriginateTimestamp = request.TransmitTimestamp;
  TNTPPacket late = fresh;
  late.OriginateTimestamp = MakeTimestamp(3'900'000'000, 0x1233'0000);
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

TEST(ReplyRules, AFreshReplyIsAValidSampleUnlessItSaysOtherwise) {
  TNTPPacket request{};
  request.LiVnMode = NTPClientRequestByte0;
  request.TransmitTimestamp = MakeTimestamp(3'900'000'000, 0x1234'0000);
  const auto reply = [&](std::uint8_t liVnMode, std::uint8_t stratum,
                         std::array<std::uint8_t, 4> referenceId = {'G', 'P', 'S', 0}) {
    TNTPPacket packet{};
    packet.LiVnMode = liVnMode;
    packet.Stratum = stratum;
    packet.ReferenceIdentifier = referenceId;
    packet.OriginateTimestamp = request.TransmitTimestamp;
    return packet;
  };
  TNTPPacket late = reply(0x24, 1);
  late.OriginateTimestamp = MakeTimestamp(3'900'000'000, 0x1233'0000);
  using enum TReplyVerdict;
  const struct {
    const char* Name;
    TNTPPacket Reply;
    int Length;
    TReplyVerdict Verdict;
    std::vector<std::string> Reasons;
  } cases[] = {
      {"synchronised, stratum 1", reply(0x24, 1), 48, Valid, {}},
      {"leap second ahead, stratum 15, version 3", reply(0x5C, 15), 48, Valid, {}},
      {"no datagram in the wait", reply(0x24, 1), 0, Stale, {}},
      {"late", late, 48, Stale, {}},
      {"ntpd's RATE kiss, LI 3", reply(0xCC, 0, {'R', 'A', 'T', 'E'}), 48, KissOfDeath, {}},
      {"zero-filled kiss code", reply(0x24, 0, {'N', 'O', 0, 0}), 48, KissOfDeath, {}},
      {"chronyd unsynchronised", reply(0xE4, 16), 48, Invalid, {"LI 3", "stratum 16"}},
      {"stratum 0 without a kiss code", reply(0x24, 0, {0, 0, 0, 0}), 48, Invalid, {"stratum 0"}},
      {"stratum 0, unprintable id",
       reply(0x24, 0, {'R', 0x1B, 'T', 'E'}),
       48,
       Invalid,
       {"stratum 0"}},
      {"stratum 200", reply(0x24, 200), 48, Invalid, {"stratum 200"}},
      {"alarm only", reply(0xE4, 2), 48, Invalid, {"LI 3"}},
      {"client mode", reply(0x23, 2), 48, Invalid, {"mode 3"}},
      {"broadcast mode", reply(0x25, 2), 48, Invalid, {"mode 5"}},
      {"short datagram", reply(0x24, 2), 40, Invalid, {"short (40 bytes)"}},
  };
  TReplyCounts counts;
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeReply(request, c.Reply, c.Length), c.Verdict) << c.Name;
    if (c.Verdict == Invalid) {
      EXPECT_EQ(InvalidReplyReasons(c.Reply, c.Length), c.Reasons) << c.Name;
    }
    counts.Add(request, c.Reply, c.Length);
  }
  EXPECT_EQ(counts.Stale, 2);
  EXPECT_EQ(counts.KissOfDeath, 2);
  EXPECT_EQ(counts.KissCodes, (std::set<std::string>{"NO", "RATE"}));
  EXPECT_EQ(counts.Invalid, 8);
  EXPECT_EQ(counts.InvalidReasons,
            (std::set<std::string>{"LI 3", "mode 3", "mode 5", "short (40 bytes)", "stratum 0",
                                   "stratum 16", "stratum 200"}));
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

TEST(ReplyWarnings, OneLinePerServerThatHadStaleKissOfDeathOrInvalidReplies) {
  const auto counts = [](int stale, int kiss, std::set<std::string> codes, int invalid = 0,
                         std::set<std::string> reasons = {}) {
    TReplyCounts c;
    c.Stale = stale;
    c.KissOfDeath = kiss;
    c.KissCodes = std::move(codes);
    c.Invalid = invalid;
    c.InvalidReasons = std::move(reasons);
    return c;
  };
  const struct {
    const char* Name;
    TReplyQuality Quality;
    std::vector<std::string> Lines;
  } cases[] = {
      {"clean", {}, {}},
      {"stale test server",
       {counts(0, 0, {}), counts(12, 0, {})},
       {"Stale replies from the test server: 12 of 2499"}},
      {"kissing reference",
       {counts(0, 5, {"RATE"}), counts(0, 0, {})},
       {"KoD replies from the reference server: 5 (RATE)"}},
      {"both, two codes",
       {counts(1, 2, {"DENY", "RATE"}), counts(3, 4, {"RSTR"})},
       {"Stale replies from the reference server: 1 of 2499",
        "Stale replies from the test server: 3 of 2499",
        "KoD replies from the reference server: 2 (DENY, RATE)",
        "KoD replies from the test server: 4 (RSTR)"}},
      {"unsynchronised test server",
       {counts(0, 0, {}), counts(0, 0, {}, 2499, {"LI 3", "stratum 16"})},
       {"Invalid replies from the test server: 2499 of 2499 (LI 3, stratum 16)"}},
      {"all three",
       {counts(0, 1, {"RATE"}, 2, {"mode 3"}), counts(7, 0, {}, 1, {"stratum 0"})},
       {"Stale replies from the test server: 7 of 2499",
        "KoD replies from the reference server: 1 (RATE)",
        "Invalid replies from the reference server: 2 of 2499 (mode 3)",
        "Invalid replies from the test server: 1 of 2499 (stratum 0)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyWarningLines(c.Quality, 2499), c.Lines) << c.Name;
}

}  // namespace
