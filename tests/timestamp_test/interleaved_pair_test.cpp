// The interleaved pair's requests, how its second reply is read, its exact arithmetic, and
// what a run's pairs add up to.
#include "interleaved_pair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "interleaved_values.h"
#include "ntp_timestamps.h"
#include "reply_quality.h"

namespace {

std::vector<std::uint8_t> Bytes(const TNTPPacket& packet) {
  std::vector<std::uint8_t> bytes(NTPPacketSize);
  std::memcpy(bytes.data(), &packet, NTPPacketSize);
  return bytes;
}

TEST(InterleavedPair, RequestsAreNtpV4WithTheirThreeStampsAndNothingElse) {
  const TNTPTimestamp receive = MakeTimestamp(0xEB00'0001, 0x1000'0000);
  const TNTPTimestamp transmit = MakeTimestamp(0xEB00'0001, 0x2000'0000);
  // The random Originate always carries the lowest bit.
  for (const std::uint64_t random : {0x0123'4567'89AB'CDEFull, 0x0123'4567'89AB'CDEEull}) {
    const auto a = Bytes(FirstPairRequest(random, receive, transmit));
    std::vector<std::uint8_t> expected(NTPPacketSize, 0);
    expected[0] = 0x23;
    const std::uint8_t originate[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::memcpy(&expected[24], originate, 8);
    std::memcpy(&expected[32], &receive, 8);
    std::memcpy(&expected[40], &transmit, 8);
    EXPECT_EQ(a, expected);
  }

  TNTPPacket firstReply{};
  firstReply.LiVnMode = 0x24;
  firstReply.Stratum = 8;
  firstReply.OriginateTimestamp = transmit;
  firstReply.ReceiveTimestamp = MakeTimestamp(0xEB00'0001, 0x3000'0001);
  firstReply.TransmitTimestamp = MakeTimestamp(0xEB00'0001, 0x3000'5000);
  const TNTPTimestamp receiveB = MakeTimestamp(0xEB00'0001, 0x4000'0000);
  const TNTPTimestamp transmitB = MakeTimestamp(0xEB00'0001, 0x5000'0000);
  const auto b = Bytes(SecondPairRequest(firstReply, receiveB, transmitB));
  std::vector<std::uint8_t> expected(NTPPacketSize, 0);
  expected[0] = 0x23;
  std::memcpy(&expected[24], &firstReply.ReceiveTimestamp, 8);
  std::memcpy(&expected[32], &receiveB, 8);
  std::memcpy(&expected[40], &transmitB, 8);
  EXPECT_EQ(b, expected);
}

TEST(InterleavedPair, SecondReplyIsInterleavedBasicOrNone) {
  const TNTPTimestamp receive = MakeTimestamp(0xEB00'0002, 0x1000'0000);
  const TNTPTimestamp transmit = MakeTimestamp(0xEB00'0002, 0x2000'0000);
  TNTPPacket first{};
  first.ReceiveTimestamp = MakeTimestamp(0xEB00'0001, 1);
  const TNTPPacket request = SecondPairRequest(first, receive, transmit);
  const struct {
    const char* Name;
    TNTPTimestamp Originate;
    std::uint8_t Stratum;
    int Length;
    TPairAnswer Expected;
  } cases[] = {
      {"Originate = Receive field", receive, 8, 48, TPairAnswer::Interleaved},
      {"Originate = Transmit field", transmit, 8, 48, TPairAnswer::Basic},
      {"Originate = request's Originate", first.ReceiveTimestamp, 8, 48, TPairAnswer::None},
      {"no reply yet (zeros)", {}, 0, 0, TPairAnswer::None},
      {"no reply in this call, the kept one names B", receive, 8, 0, TPairAnswer::None},
      {"short reply", receive, 8, 40, TPairAnswer::None},
      {"kiss-o'-death to the Receive field", receive, 0, 48, TPairAnswer::None},
      {"kiss-o'-death to the Transmit field", transmit, 0, 48, TPairAnswer::None},
  };
  for (const auto& c : cases) {
    TNTPPacket reply{};
    reply.LiVnMode = 0x24;
    reply.Stratum = c.Stratum;
    reply.OriginateTimestamp = c.Originate;
    EXPECT_EQ(ClassifySecondReply(request, reply, c.Length), c.Expected) << c.Name;
  }
}

TEST(InterleavedPair, TimesAreExactNanosecondsFromTheFullTimestamps) {
  const struct {
    TNTPTimestamp FirstReceive, FirstTransmit, SecondTransmit;
    std::int64_t TxErrorNs, TrueTxRxNs;
  } cases[] = {
      // 17.7 us and 2.4 us apart: 2^32 * 17.7e-6 = 76021.9 units, 2^32 * 2.4e-6 = 10307.9.
      {MakeTimestamp(100, 0), MakeTimestamp(100, 10'308), MakeTimestamp(100, 10'308 + 76'022),
       17'700, 20'100},
      // The true transmit time before the written one: a negative error.
      {MakeTimestamp(100, 0), MakeTimestamp(100, 4'295), MakeTimestamp(100, 0), -1'000, 0},
      // Across a second.
      {MakeTimestamp(99, 0xFFFF'0000), MakeTimestamp(99, 0xFFFF'F000),
       MakeTimestamp(100, 0x0000'1000), 1'907, 16'212},
      // A reply that never came (zeros) against a true time of 2025: the shorter way round the
      // era, 11 years before the next one begins.
      {MakeTimestamp(0, 0), MakeTimestamp(0, 0), MakeTimestamp(0xEB00'0000, 0),
       -352'321'536'000'000'000, -352'321'536'000'000'000},
      // Across the era boundary of 2036.
      {MakeTimestamp(0xFFFF'FFFF, 0), MakeTimestamp(0xFFFF'FFFF, 0x8000'0000),
       MakeTimestamp(0, 0x8000'0000), 1'000'000'000, 1'500'000'000},
  };
  for (const auto& c : cases) {
    TNTPPacket first{};
    first.ReceiveTimestamp = c.FirstReceive;
    first.TransmitTimestamp = c.FirstTransmit;
    TNTPPacket second{};
    second.TransmitTimestamp = c.SecondTransmit;
    const TPairTimes times = PairTimes(first, second);
    EXPECT_EQ(times.TxErrorNs, c.TxErrorNs) << c.TxErrorNs;
    EXPECT_EQ(times.TrueTxRxNs, c.TrueTxRxNs) << c.TxErrorNs;
  }
}

TEST(InterleavedPair, RequestStampsFollowTheClockAndNeverRepeat) {
  TRequestStamps stamps;
  // 2025-01-01 00:00:00.5 UTC: 3944678400 s since 1900, half a second.
  const TClockReading reading{1'735'689'600, 500'000'000};
  EXPECT_EQ(stamps.Next(reading), MakeTimestamp(3'944'678'400u, 0x8000'0000));
  EXPECT_EQ(stamps.Next(reading), MakeTimestamp(3'944'678'400u, 0x8000'0001));
  EXPECT_EQ(stamps.Next({1'735'689'600, 0}), MakeTimestamp(3'944'678'400u, 0x8000'0002));
  EXPECT_EQ(stamps.Next({1'735'689'601, 1}), MakeTimestamp(3'944'678'401u, 4));
  // The era's end: 2036-02-07 06:28:15.999999999, then the first instant of era 1.
  EXPECT_EQ(stamps.Next({2'085'978'495, 999'999'999}), MakeTimestamp(0xFFFF'FFFF, 0xFFFF'FFFB));
  EXPECT_EQ(stamps.Next({2'085'978'496, 0}), MakeTimestamp(0, 0));
  EXPECT_EQ(stamps.Next({2'085'978'496, 0}), MakeTimestamp(0, 1));
}

// One call's packets as the exchange keeps them, for a pair that the server answered as told.
struct TPairCall {
  TNTPPacket Request{};  // the reference server's
  TNTPPacket RefReply{};
  TNTPPacket First{};
  TNTPPacket FirstReply{};
  TNTPPacket Second{};
  TNTPPacket SecondReply{};
  bool SecondSent = true;
  int SecondReplyLength = 48;
  TPairAnswer Answer = TPairAnswer::None;
  mutable std::optional<TPairRecord> Pair;  // made by Record, pointing into this call

  // A reply to A with the given TX - RX, and the true transmit time errorNs after its
  // Transmit Timestamp (when answered interleaved).
  TPairCall(TPairAnswer answer, std::uint32_t txRxUnits, std::uint32_t errorUnits,
            std::uint8_t secondStratum = 8) {
    Answer = answer;
    Request.TransmitTimestamp = MakeTimestamp(3'900'000'000, 0x1000'0000);
    RefReply.LiVnMode = 0x24;
    RefReply.Stratum = 2;
    RefReply.OriginateTimestamp = Request.TransmitTimestamp;
    First = FirstPairRequest(0x42, MakeTimestamp(3'900'000'000, 0x1000'1000),
                             MakeTimestamp(3'900'000'000, 0x1000'2000));
    FirstReply.LiVnMode = 0x24;
    FirstReply.Stratum = 8;
    FirstReply.OriginateTimestamp = First.TransmitTimestamp;
    FirstReply.ReceiveTimestamp = MakeTimestamp(3'900'000'000, 0x2000'0001);
    FirstReply.TransmitTimestamp = MakeTimestamp(3'900'000'000, 0x2000'0001 + txRxUnits);
    Second = SecondPairRequest(FirstReply, MakeTimestamp(3'900'000'000, 0x3000'0000),
                               MakeTimestamp(3'900'000'000, 0x3000'1000));
    SecondReply.LiVnMode = 0x24;
    SecondReply.Stratum = secondStratum;
    if (secondStratum == 0) SecondReply.ReferenceIdentifier = {'R', 'A', 'T', 'E'};
    SecondReply.OriginateTimestamp =
        answer == TPairAnswer::Interleaved ? Second.ReceiveTimestamp : Second.TransmitTimestamp;
    SecondReply.TransmitTimestamp =
        MakeTimestamp(3'900'000'000, 0x2000'0001 + txRxUnits + errorUnits);
  }

  TCallRecord Record(int slot) const {
    Pair.emplace(First, SecondSent, Second, SecondReply, SecondReplyLength, Answer);
    return {slot, {}, {}, Request, RefReply, FirstReply, 48, 48, &*Pair};
  }
};

TEST(InterleavedValues, AnsweredPairsGiveTheirTimesPerSlotAndInAll) {
  // 4295 units are 1000.0 ns (999.9989), 42950 units 10000.0 ns.
  const TPairCall calls[] = {
      {TPairAnswer::Interleaved, 42'950, 4'295},      // slot 1: 1 us error, 11 us true TX - RX
      {TPairAnswer::Basic, 42'950, 4'295},            // slot 2: answered basic
      {TPairAnswer::Interleaved, 0, 3 * 4'295},       // slot 3: 3 us, 3 us
      {TPairAnswer::None, 42'950, 0},                 // slot 4: no answer to B
      {TPairAnswer::Interleaved, 42'950, 2 * 4'295},  // slot 5: 2 us, 12 us
  };
  TInterleavedValues values;
  for (int slot = 1; slot <= 5; ++slot) values.Add(calls[slot - 1].Record(slot));
  // A plain call adds nothing.
  const TPairCall plain(TPairAnswer::None, 0, 0);
  values.Add({6, {}, {}, plain.Request, plain.RefReply, plain.RefReply, 48, 48});

  EXPECT_EQ(values.Pairs, 5);
  EXPECT_EQ(values.AnsweredCount(), 3);
  for (int i = 0; i < SampleCount; ++i) {
    EXPECT_EQ(values.Answered[i], i == 1 || i == 3 || i == 5) << i;
  }
  EXPECT_EQ(values.TxErrorNs[1], 1'000);
  EXPECT_EQ(values.TrueTxRxNs[1], 11'000);
  EXPECT_EQ(values.TxErrorNs[3], 3'000);
  EXPECT_EQ(values.TrueTxRxNs[3], 3'000);
  EXPECT_EQ(values.TxErrorNs[5], 2'000);

  const TInterleavedSummary summary = SummariseInterleaved(values);
  EXPECT_EQ(summary.Pairs, 5);
  EXPECT_EQ(summary.Answered, 3);
  EXPECT_EQ(summary.TxErrorUs.Min, 1.0);
  EXPECT_EQ(summary.TxErrorUs.Median, 2.0);
  EXPECT_EQ(summary.TxErrorUs.Max, 3.0);
  EXPECT_EQ(summary.TrueTxRxUs.Min, 3.0);
  EXPECT_EQ(summary.TrueTxRxUs.Max, 12.0);

  // Largest error 3 us: scale 5 us, 40 bins per microsecond.
  const TTxErrorHistogram histogram = TxErrorHistogram(values);
  EXPECT_EQ(histogram.Scale, 5.0);
  for (int j = 0; j < BinCount; ++j) {
    const int expected =
        j == ZeroBinIndex + 40 || j == ZeroBinIndex + 80 || j == ZeroBinIndex + 120;
    EXPECT_EQ(histogram.Counts[j], expected) << j;
  }
}

TEST(InterleavedValues, ARunWithNoInterleavedAnswerHasNoFigures) {
  TInterleavedValues values;
  const TPairCall basic(TPairAnswer::Basic, 42'950, 4'295);
  for (int slot = 1; slot < SampleCount; ++slot) values.Add(basic.Record(slot));
  const TInterleavedSummary summary = SummariseInterleaved(values);
  EXPECT_EQ(summary.Pairs, 2499);
  EXPECT_EQ(summary.Answered, 0);
  EXPECT_EQ(summary.TxErrorUs.Max, 0);
  const TTxErrorHistogram histogram = TxErrorHistogram(values);
  for (int j = 0; j < BinCount; ++j) ASSERT_EQ(histogram.Counts[j], 0) << j;
}

TEST(InterleavedValues, TheTestServersRepliesAreCountedByRequestA) {
  const struct {
    const char* Name;
    TPairCall Call;
    int Stale, KissOfDeath;
  } cases[] = {
      {"answered", {TPairAnswer::Interleaved, 0, 0}, 0, 0},
      {"B refused", {TPairAnswer::None, 0, 0, 0}, 0, 1},
  };
  for (const auto& c : cases) {
    TReplyQuality quality;
    quality.Add(c.Call.Record(1));
    EXPECT_EQ(quality.Reference.Stale, 0) << c.Name;
    EXPECT_EQ(quality.Server.Stale, c.Stale) << c.Name;
    EXPECT_EQ(quality.Server.KissOfDeath, c.KissOfDeath) << c.Name;
  }
  // A stale reply to A is one stale reply; a B that never went out counts nothing.
  TPairCall late(TPairAnswer::None, 0, 0, 0);
  late.FirstReply.OriginateTimestamp = late.Request.TransmitTimestamp;
  late.SecondSent = false;
  TReplyQuality quality;
  quality.Add(late.Record(1));
  EXPECT_EQ(quality.Server.Stale, 1);
  EXPECT_EQ(quality.Server.KissOfDeath, 0);
}

}  // namespace
