// The load ramp's parts without sockets: the plan's rules, the pacing, the statistics and the
// book that matches replies to requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "address_scope.h"
#include "load_ledger.h"
#include "load_plan.h"
#include "load_ramp.h"
#include "ntp_responder.h"
#include "pacer.h"
#include "value_histogram.h"

namespace {

constexpr std::int64_t Second = 1'000'000'000;
constexpr std::int64_t T0 = 1'800'000'000 * Second;  // a wall clock time in 2027

TEST(LoadPlan, EachBrokenRuleNamesItsOption) {
  const struct {
    const char* Rates;
    double Factor, Step;
    int Sources;
    double MaxLoss;
    const char* Names;  // "" for a plan that keeps every rule
  } cases[] = {
      {"1000:64000", 2, 2, 256, 20, ""},
      {"1e3:1e6", 1.5, 0.1, 1, 0, ""},
      {"4000:1000", 2, 2, 256, 20, "--rates"},
      {"0:1000", 2, 2, 256, 20, "--rates"},
      {"1000:1000001", 2, 2, 256, 20, "--rates"},
      {"1000:2000", 1, 2, 256, 20, "--factor"},
      {"1000:2000", 0.5, 2, 256, 20, "--factor"},
      {"1000:2000", 2, 0.09, 256, 20, "--step"},
      {"1000:2000", 2, 2, 0, 20, "--sources"},
      {"1000:2000", 2, 2, 1009, 20, "--sources"},  // above the open file limit of the case
      {"1000:2000", 2, 2, 20000, 20, "--sources"},
      {"1000:2000", 2, 2, 256, -1, "--max-loss"},
      {"1000:2000", 2, 2, 256, 100.5, "--max-loss"},
  };
  for (const auto& c : cases) {
    TLoadPlan plan{0, 0, c.Factor, c.Step, c.Sources, false, c.MaxLoss};
    ASSERT_TRUE(ParseRateRange(c.Rates, plan.RateFrom, plan.RateTo)) << c.Rates;
    const std::string problem = LoadPlanProblem(plan, 1024);
    EXPECT_EQ(problem.substr(0, std::strlen(c.Names)), c.Names) << c.Rates << ' ' << problem;
    EXPECT_EQ(problem.empty(), *c.Names == 0) << problem;
  }
}

TEST(LoadPlan, MalformedRatesAreNoRange) {
  for (const char* text :
       {"1000", "1000:", ":2000", "1000:2000:3000", "a:b", "1000 :2000", "nan:1"}) {
    double from = 0, to = 0;
    EXPECT_FALSE(ParseRateRange(text, from, to)) << text;
  }
}

TEST(LoadPlan, RampGrowsByTheFactorAndEndsOnTo) {
  const struct {
    double From, To, Factor;
    std::vector<double> Rates;
  } cases[] = {
      {1000, 64000, 2, {1000, 2000, 4000, 8000, 16000, 32000, 64000}},
      {1000, 5000, 2, {1000, 2000, 4000, 5000}},
      {1000, 1000, 2, {1000}},
      {100, 1000, 10, {100, 1000}},
      {1000, 3000, 1.5, {1000, 1500, 2250, 3000}},
  };
  for (const auto& c : cases) {
    TLoadPlan plan;
    plan.RateFrom = c.From;
    plan.RateTo = c.To;
    plan.Factor = c.Factor;
    EXPECT_EQ(RampRates(plan), c.Rates) << c.From << ':' << c.To;
  }
}

TEST(Pacer, RequestsAreDueEvenlySpread) {
  const struct {
    double Rate, Seconds;
    std::int64_t ElapsedNs;
    std::uint64_t Due;
  } cases[] = {
      {1000, 2, 0, 1},        // the first at once
      {1000, 2, 999'999, 1},  // the second at 1 ms
      {1000, 2, 1'000'000, 2},
      {1000, 2, 1'500'000'000, 1501},
      {1000, 2, 5 * Second, 2000},  // never more than the step's
      {64000, 0.5, 250'000'000, 16001},
      {1'000'000, 0.1, 50'000, 51},
      {1000, 2, -5, 0},
  };
  for (const auto& c : cases) {
    const TPacer pacer(c.Rate, c.Seconds);
    EXPECT_EQ(pacer.DueAt(c.ElapsedNs), c.Due) << c.Rate << " at " << c.ElapsedNs;
  }
  const TPacer pacer(3000, 1);
  EXPECT_EQ(pacer.Planned(), 3000u);
  for (std::uint64_t i : {0, 1, 2, 1234, 2999}) {
    EXPECT_EQ(pacer.DueAt(pacer.DueTimeNs(i)), i + 1) << i;
    EXPECT_EQ(pacer.DueAt(pacer.DueTimeNs(i) - 1), i) << i;
  }
}

TEST(ValueHistogram, MedianP99AndMaxOfKnownValues) {
  TValueHistogram histogram;
  EXPECT_FALSE(histogram.Summary());
  for (int v = 1; v <= 1000; ++v) histogram.Add(v);  // exact below 2048 ns
  auto summary = histogram.Summary();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->MedianNs, 500);
  EXPECT_EQ(summary->P99Ns, 990);
  EXPECT_EQ(summary->MaxNs, 1000);

  histogram.Clear();
  for (std::int64_t v : {-3000, -20, 7, 8000, 123'456'789}) histogram.Add(v);
  summary = histogram.Summary();
  EXPECT_NEAR(histogram.Quantile(0.2), -3000, 3000 / 2048.0);
  EXPECT_EQ(summary->MedianNs, 7);
  EXPECT_NEAR(summary->P99Ns, 123'456'789, 123'456'789 / 2048.0);
  EXPECT_EQ(summary->MaxNs, 123'456'789);
}

TEST(ValueHistogram, LargeValuesWithinOnePartIn2048) {
  TValueHistogram histogram;
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    histogram.Clear();
    const auto magnitude = static_cast<std::int64_t>(random() >> (1 + random() % 62));
    const std::int64_t value = i % 2 ? magnitude : -magnitude;
    histogram.Add(value);
    EXPECT_NEAR(histogram.Quantile(0.5), value, magnitude / 2048.0 + 0.5) << value;
  }
}

TEST(AddressScope, OnlyPublicAddressesNeedTheUsersWord) {
  const struct {
    const char* Address;
    bool NonPublic;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.200.3.4", true},
      {"10.1.2.3", true},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"192.168.5.5", true},
      {"192.169.0.1", false},
      {"169.254.1.1", true},
      {"8.8.8.8", false},
      {"::1", true},
      {"fd00::1", true},
      {"fc01::2", true},
      {"fe80::1", true},
      {"fec0::1", false},
      {"2001:db8::1", false},
      {"::", false},
  };
  for (const auto& c : cases) {
    const auto address = ParseAddressLiteral(c.Address);
    ASSERT_TRUE(address) << c.Address;
    EXPECT_EQ(IsNonPublicAddress(*address), c.NonPublic) << c.Address;
  }
}

TEST(LoadStop, GeneratorLimitBeforeLossBeforeTheLastRate) {
  TLoadPlan plan;
  const struct {
    double Asked, Achieved;
    std::uint64_t Sent, Replies;
    bool Last;
    std::optional<TLoadStop> Stop;
  } cases[] = {
      {1000, 1000, 2000, 2000, false, std::nullopt},
      {1000, 1000, 2000, 2000, true, TLoadStop::LastRate},
      {1000, 980, 1960, 1960, false, std::nullopt},
      {1000, 979, 1958, 1958, false, TLoadStop::GeneratorLimit},
      {1000, 979, 1958, 0, true, TLoadStop::GeneratorLimit},
      {1000, 1000, 2000, 1600, false, std::nullopt},  // 20 % is not above 20 %
      {1000, 1000, 2000, 1599, true, TLoadStop::Loss},
  };
  for (const auto& c : cases) {
    TLoadStep step;
    step.RateAsked = c.Asked;
    step.RateAchieved = c.Achieved;
    step.Sent = c.Sent;
    step.Replies = c.Replies;
    EXPECT_EQ(StopAfterStep(step, plan, c.Last), c.Stop) << c.Achieved << ' ' << c.Replies;
  }
  TLoadPlan everyStep;
  everyStep.StopAtGeneratorLimit = false;
  TLoadStep slow;
  slow.RateAsked = 1000;
  slow.RateAchieved = 500;
  EXPECT_EQ(StopAfterStep(slow, everyStep, false), std::nullopt);
}

// A server's reply to request, as bytes: Receive at arrivalNs, Transmit txRxNs later.
std::vector<std::uint8_t> Reply(const TNTPPacket& request, std::int64_t arrivalNs,
                                std::int64_t txRxNs, std::uint8_t byte0 = 0x24,
                                std::uint8_t stratum = 2, const char* refId = "TEST") {
  TNTPPacket reply{};
  reply.LiVnMode = byte0;
  reply.Stratum = stratum;
  std::memcpy(reply.ReferenceIdentifier.data(), refId, 4);
  reply.OriginateTimestamp = request.TransmitTimestamp;
  const TClockReading arrival{arrivalNs / Second, static_cast<std::int32_t>(arrivalNs % Second)};
  reply.ReceiveTimestamp = NtpTimestampFromReading(arrival);
  reply.TransmitTimestamp = AddNanoseconds(reply.ReceiveTimestamp, txRxNs);
  std::vector<std::uint8_t> bytes(NTPPacketSize);
  std::memcpy(bytes.data(), &reply, NTPPacketSize);
  return bytes;
}

struct LoadLedgerTest : testing::Test {
  TLoadLedger Ledger{4096, 0xA5A5A5, {false, false}};
  void Take(std::uint32_t source, const std::vector<std::uint8_t>& bytes, std::int64_t atNs) {
    Ledger.TakeReply(source, bytes.data(), static_cast<int>(bytes.size()), atNs);
  }
  const TLoadStep& Finish() {
    Ledger.FinishStep(1);
    return Ledger.Steps().back();
  }
};

TEST_F(LoadLedgerTest, EveryReplyMeetsItsOwnRequestInAnyOrder) {
  Ledger.StartStep(3000, false);
  std::vector<TNTPPacket> requests;
  // Three thousand requests within one clock reading: only the book's bits tell them apart.
  for (int i = 0; i < 3000; ++i) requests.push_back(Ledger.NextRequest(i % 2, T0));
  std::vector<int> order(requests.size());
  for (int i = 0; i < 3000; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  // Reply i says TX - RX = 1000 + i ns and comes i µs after its request: both statistics
  // can only come out right when every reply met its own request.
  for (const int i : order) Take(i % 2, Reply(requests[i], T0, 1000 + i), T0 + i * 1000);
  const TLoadStep& step = Finish();
  EXPECT_EQ(step.Sent, 3000u);
  EXPECT_EQ(step.Replies, 3000u);
  EXPECT_EQ(step.Unmatched, 0u);
  ASSERT_TRUE(step.TxRx && step.Rtt);
  EXPECT_NEAR(step.TxRx->MedianNs, 2499, 1);
  EXPECT_NEAR(step.TxRx->MaxNs, 3999, 1);
  EXPECT_NEAR(step.Rtt->MedianNs, 1'499'000, 1'500'000 / 2048.0);
  EXPECT_EQ(step.Rtt->MaxNs, 2'999'000);
}

TEST_F(LoadLedgerTest, LateDuplicateStrangeAndOtherSourcesRepliesAreNeverPaired) {
  Ledger.StartStep(1000, false);
  const TNTPPacket a = Ledger.NextRequest(0, T0);
  const TNTPPacket b = Ledger.NextRequest(1, T0);
  const TNTPPacket c = Ledger.NextRequest(0, T0);
  Take(0, Reply(a, T0, 100), T0 + LoadReplyWaitNs + 1);  // late
  Take(0, Reply(a, T0, 100), T0 + 1000);                 // a repeat of an answered request
  Take(0, Reply(b, T0, 100), T0 + 1000);                 // b's reply on a's socket
  TNTPPacket nobody = c;
  nobody.TransmitTimestamp.Fraction[3] ^= 1;
  Take(0, Reply(nobody, T0, 100), T0 + 1000);        // names no request
  Take(0, std::vector<std::uint8_t>(40, 0x24), T0);  // too short to name one
  Take(0, Reply(c, T0, 100, 0x16), T0);              // a control message
  Take(0, Reply(c, T0, 100), T0 + 2000);             // the one fresh reply
  const TLoadStep& step = Finish();
  EXPECT_EQ(step.Sent, 3u);
  EXPECT_EQ(step.Replies, 1u);
  EXPECT_EQ(step.Lost(), 2u);
  EXPECT_EQ(step.Late, 1u);
  EXPECT_EQ(step.Unmatched, 5u);
  EXPECT_EQ(step.Rtt->MaxNs, 2000);
}

TEST_F(LoadLedgerTest, KissCodesAndInvalidRepliesAreCountedApart) {
  Ledger.StartStep(1000, false);
  const struct {
    std::uint8_t Byte0, Stratum;
    const char* RefId;
  } replies[] = {
      {0xE4, 0, "RATE"}, {0x24, 0, "RATE"},  {0x24, 0, "DENY"},  // kiss-o'-death
      {0xE4, 2, "TEST"}, {0x24, 16, "TEST"}, {0x23, 2, "TEST"},  // LI 3, stratum 16, mode 3
      {0x24, 2, "TEST"},
  };
  for (const auto& r : replies) {
    const TNTPPacket request = Ledger.NextRequest(0, T0);
    Take(0, Reply(request, T0, 5000, r.Byte0, r.Stratum, r.RefId), T0 + 1000);
  }
  const TLoadStep& step = Finish();
  EXPECT_EQ(step.Replies, 7u);
  EXPECT_EQ(step.KissCodes, (std::map<std::string, std::uint64_t>{{"DENY", 1}, {"RATE", 2}}));
  EXPECT_EQ(step.Invalid, 3u);
  ASSERT_TRUE(step.TxRx);
  EXPECT_EQ(step.TxRx->MedianNs, 5000);
  EXPECT_EQ(step.Lost(), 0u);
}

TEST_F(LoadLedgerTest, AReplyAfterTheBookMovedOnAnswersNothing) {
  TLoadLedger ledger(1024, 7, {false});
  ledger.StartStep(1000, false);
  const TNTPPacket first = ledger.NextRequest(0, T0);
  for (int i = 0; i < 1024; ++i) ledger.NextRequest(0, T0);
  const auto bytes = Reply(first, T0, 100);
  ledger.TakeReply(0, bytes.data(), 48, T0 + 1000);
  ledger.FinishStep(1);
  EXPECT_EQ(ledger.Steps().back().Replies, 0u);
  EXPECT_EQ(ledger.Steps().back().Unmatched, 1u);
}

TEST(LoadLedger, InterleavedSourcesAskInPairsAndTheStepShowsTheTxError) {
  TLoadLedger ledger(4096, 99, {true, false});
  ledger.StartStep(1000, true);
  const TNTPPacket basic = ledger.NextRequest(1, T0);
  EXPECT_EQ(basic.ReceiveTimestamp, TNTPTimestamp{});
  std::int64_t now = T0;
  const std::int64_t errors[] = {3000, 1000, 2000};
  for (const std::int64_t errorNs : errors) {
    const TNTPPacket a = ledger.NextRequest(0, now);
    ASSERT_NE(a.ReceiveTimestamp, TNTPTimestamp{});
    ASSERT_NE(a.ReceiveTimestamp, a.TransmitTimestamp);
    auto aReply = Reply(a, now, 4000);
    ledger.TakeReply(0, aReply.data(), 48, now + 10'000);
    TNTPPacket aPacket;
    std::memcpy(&aPacket, aReply.data(), 48);
    const TNTPPacket b = ledger.NextRequest(0, now + 20'000);
    EXPECT_EQ(b.OriginateTimestamp, aPacket.ReceiveTimestamp);
    // The interleaved reply: Originate = B's Receive field, Transmit = A's true transmit time.
    TNTPPacket bReply = aPacket;
    bReply.OriginateTimestamp = b.ReceiveTimestamp;
    bReply.TransmitTimestamp = AddNanoseconds(aPacket.TransmitTimestamp, errorNs);
    ledger.TakeReply(0, reinterpret_cast<const std::uint8_t*>(&bReply), 48, now + 30'000);
    now += Second / 100;
  }
  // A pair whose second reply is basic (ntpd): answered, but not interleaved.
  const TNTPPacket a = ledger.NextRequest(0, now);
  const auto aReply = Reply(a, now, 4000);
  ledger.TakeReply(0, aReply.data(), 48, now + 10'000);
  const TNTPPacket b = ledger.NextRequest(0, now);
  const auto bReply = Reply(b, now, 4000);
  ledger.TakeReply(0, bReply.data(), 48, now + 10'000);
  ledger.FinishStep(1);
  const TLoadStep& step = ledger.Steps().back();
  EXPECT_EQ(step.Sent, 9u);
  EXPECT_EQ(step.Pairs, 4u);
  EXPECT_EQ(step.PairsInterleaved, 3u);
  EXPECT_EQ(step.Replies, 8u);
  ASSERT_TRUE(step.TxError);
  EXPECT_NEAR(step.TxError->MedianNs, 2000, 1);
  EXPECT_NEAR(step.TxError->MaxNs, 3000, 1);
  EXPECT_NEAR(step.TxRx->MedianNs, 4000, 1);
}

}  // namespace
