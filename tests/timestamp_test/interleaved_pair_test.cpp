// The interleaved pair's requests, how its second reply is read, and its exact arithmetic.
#include "interleaved_pair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ntp_timestamps.h"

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
    TPairAnswer Expected;
  } cases[] = {
      {"Originate = Receive field", receive, 8, TPairAnswer::Interleaved},
      {"Originate = Transmit field", transmit, 8, TPairAnswer::Basic},
      {"Originate = request's Originate", first.ReceiveTimestamp, 8, TPairAnswer::None},
      {"no reply yet (zeros)", {}, 0, TPairAnswer::None},
      {"kiss-o'-death to the Receive field", receive, 0, TPairAnswer::None},
      {"kiss-o'-death to the Transmit field", transmit, 0, TPairAnswer::None},
  };
  for (const auto& c : cases) {
    TNTPPacket reply{};
    reply.LiVnMode = 0x24;
    reply.Stratum = c.Stratum;
    reply.OriginateTimestamp = c.Originate;
    EXPECT_EQ(ClassifySecondReply(request, reply), c.Expected) << c.Name;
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
      // A reply that never came (zeros) against a true time: whole seconds since 1900.
      {MakeTimestamp(0, 0), MakeTimestamp(0, 0), MakeTimestamp(0xEB00'0000, 0),
       std::int64_t{0xEB00'0000} * 1'000'000'000, std::int64_t{0xEB00'0000} * 1'000'000'000},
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

}  // namespace
