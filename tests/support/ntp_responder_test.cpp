// The responder is the ground truth of the network tests: these check that it does what
// its rules say, seen through a plain socket of our own.
#include "ntp_responder.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "ntp_header.h"
#include "recording_sinks.h"
#include "socket_address.h"

using namespace std::chrono_literals;

namespace {

// A bare connected UDP socket: sees exactly what the responder sends.
class TRawPeer {
 public:
  TRawPeer(const TNtpResponder& server) {
    const TIpAddress address = *ParseAddressLiteral(server.Address());
    Socket = ::socket(SystemFamily(address.Family), SOCK_DGRAM, 0);
    const TSocketAddress peer = ToSocketAddress(address, server.Port());
    ::connect(Socket, peer.Get(), peer.Size);
  }
  ~TRawPeer() { ::close(Socket); }
  void Send(const std::vector<std::uint8_t>& bytes) {
    ::send(Socket, bytes.data(), bytes.size(), 0);
  }
  // One datagram, or nothing within timeoutMs.
  std::optional<std::vector<std::uint8_t>> Receive(int timeoutMs) {
    pollfd waitFor{Socket, POLLIN, 0};
    if (::poll(&waitFor, 1, timeoutMs) <= 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(2048);
    const ssize_t length = ::recv(Socket, bytes.data(), bytes.size(), 0);
    bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    return bytes;
  }

 private:
  int Socket;
};

std::vector<std::uint8_t> ClientRequest(std::uint32_t txSeconds, std::uint32_t txFraction) {
  std::vector<std::uint8_t> request(48, 0);
  request[0] = 0x0B;
  StoreBigEndian32(txSeconds, &request[40]);
  StoreBigEndian32(txFraction, &request[44]);
  return request;
}

std::uint64_t Word64At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return (std::uint64_t{LoadBigEndian32(&bytes[at])} << 32) | LoadBigEndian32(&bytes[at + 4]);
}

}  // namespace

// Each family's loopback: the responder serves both.
class NtpResponderOn : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Loopback, NtpResponderOn, ::testing::Values("127.0.0.2", "::1"));

TEST_P(NtpResponderOn, DefaultReplyEchoesTransmitAndStampsArrival) {
  TNtpResponder server(GetParam());
  ASSERT_NE(server.Port(), 0);
  TRawPeer peer(server);
  peer.Send(ClientRequest(0x12345678, 0x9ABC0000));
  const auto reply = peer.Receive(1000);
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->size(), 48u);
  EXPECT_EQ((*reply)[0], 0x24);
  EXPECT_EQ(Word64At(*reply, 24), 0x123456789ABC0000u);  // Originate = request's Transmit
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Bytes, ClientRequest(0x12345678, 0x9ABC0000));
  // Linux sends to any 127.0.0.x from 127.0.0.1, to ::1 from ::1.
  const char* source = std::string(GetParam()) == "::1" ? "::1" : "127.0.0.1";
  EXPECT_EQ(requests[0].SourceAddress, ParseAddressLiteral(source));
  const TNTPTimestamp arrival = NtpTimestampFromReading(requests[0].Arrival);
  EXPECT_EQ(Word64At(*reply, 32), NTPTimestampToRaw(arrival));
  EXPECT_EQ(Word64At(*reply, 40), NTPTimestampToRaw(arrival));
}

TEST(NtpResponder, PlannedFieldsLengthsCopiesAndQueueOrder) {
  TNtpResponder server;
  TRawPeer peer(server);
  const TNTPTimestamp rx = MakeTimestamp(0xE0000000, 0x80000000);
  server.QueueNtp(NtpReply({.Stratum = 3,
                            .ReferenceId = {1, 2, 3, 4},
                            .Receive = rx,
                            .TransmitAfterReceiveNs = 250'000'000,
                            .Copies = 2}));
  server.QueueNtp(NtpReply({.Length = 20}));
  server.QueueNtp(NtpReply({.Length = 600}));
  server.QueueNtp(Silence());

  peer.Send(ClientRequest(1, 2));
  for (int copy = 0; copy < 2; ++copy) {
    const auto reply = peer.Receive(1000);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[1], 3);
    EXPECT_EQ(LoadBigEndian32(&(*reply)[12]), 0x01020304u);
    EXPECT_EQ(Word64At(*reply, 16), 0xE000000080000000u);  // Reference = Receive
    EXPECT_EQ(Word64At(*reply, 40), 0xE0000000C0000000u);  // + 0.25 s
  }
  peer.Send(ClientRequest(1, 2));
  EXPECT_EQ(peer.Receive(1000)->size(), 20u);
  peer.Send(ClientRequest(1, 2));
  EXPECT_EQ(peer.Receive(1000)->size(), 600u);
  peer.Send(ClientRequest(1, 2));
  EXPECT_FALSE(peer.Receive(100));
  peer.Send(ClientRequest(1, 2));  // queue used up: the standing rule answers
  EXPECT_EQ(peer.Receive(1000)->size(), 48u);
  EXPECT_TRUE(server.WaitForRequests(5, 1s));
}

TEST(NtpResponder, DelayedReplyDoesNotHoldUpLaterRequests) {
  TNtpResponder server;
  TRawPeer peer(server);
  server.QueueNtp(NtpReply({.Transmit = MakeTimestamp(1, 0), .Delay = 150ms}));
  server.QueueNtp(NtpReply({.Transmit = MakeTimestamp(2, 0)}));
  peer.Send(ClientRequest(0, 0));
  peer.Send(ClientRequest(0, 0));
  const auto first = peer.Receive(1000);
  const auto second = peer.Receive(1000);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(LoadBigEndian32(&(*first)[40]), 2u);
  EXPECT_EQ(LoadBigEndian32(&(*second)[40]), 1u);
}

TEST(NtpResponder, ControlRequestsGetTheirOwnRule) {
  TNtpResponder server;
  TRawPeer peer(server);
  server.SetControlRule(ControlReply("version=\"x\""));
  peer.Send({0x16, 0x02, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
  const auto reply = peer.Receive(1000);
  ASSERT_TRUE(reply);
  const std::vector<std::uint8_t> expected{0x16, 0x82, 0x01, 0x00, 0,   0,   0,   0,
                                           0,    0,    0,    11,   'v', 'e', 'r', 's',
                                           'i',  'o',  'n',  '=',  '"', 'x', '"', 0};
  EXPECT_EQ(*reply, expected);
  server.SetControlRule(Silence());
  peer.Send({0x16, 0x02, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(peer.Receive(100));
  peer.Send(ClientRequest(0, 0));  // NTP rule untouched
  EXPECT_TRUE(peer.Receive(1000));
}

namespace {

// A request of the interleaved mode's form unless told otherwise.
std::vector<std::uint8_t> PairRequest(std::uint64_t originate, std::uint64_t receive,
                                      std::uint64_t transmit, std::uint8_t byte0 = 0x23) {
  std::vector<std::uint8_t> request(48, 0);
  request[0] = byte0;
  for (const auto& [at, word] : {std::pair{24, originate}, {32, receive}, {40, transmit}}) {
    StoreBigEndian32(static_cast<std::uint32_t>(word >> 32), &request[at]);
    StoreBigEndian32(static_cast<std::uint32_t>(word), &request[at + 4]);
  }
  return request;
}

}  // namespace

TEST(NtpResponderInterleaved, PairsGetABasicThenAnInterleavedReplyWithTheProgrammedError) {
  TNtpResponder server("::1");
  server.SetNtpRule(InterleavedReply(
      {.Reply = {.TransmitAfterReceiveNs = 20'000}, .TxErrorsNs = {12'345'678, -3}}));
  TRawPeer peer(server);
  for (const std::int64_t errorNs : {12'345'678, -3, 12'345'678}) {
    SCOPED_TRACE(errorNs);
    peer.Send(PairRequest(0x1234'5678'9ABC'DEF1, 0xE000'0000'0000'0010, 0xE000'0000'0000'0020));
    const auto a = peer.Receive(1000);
    ASSERT_TRUE(a);
    EXPECT_EQ(Word64At(*a, 24), 0xE000'0000'0000'0020u);  // basic: Originate = Transmit
    EXPECT_EQ(Word64At(*a, 32) & 1, 1u);
    EXPECT_EQ(TimestampAt(*a, 40), AddNanoseconds(TimestampAt(*a, 32), 20'000));

    peer.Send(PairRequest(Word64At(*a, 32), 0xE000'0000'0000'0030, 0xE000'0000'0000'0040));
    const auto b = peer.Receive(1000);
    ASSERT_TRUE(b);
    EXPECT_EQ(Word64At(*b, 24), 0xE000'0000'0000'0030u);  // interleaved: Originate = Receive
    EXPECT_EQ(TimestampAt(*b, 40), AddNanoseconds(TimestampAt(*a, 40), errorNs));
    EXPECT_GT(Word64At(*b, 32), Word64At(*a, 32));

    // The entry is used up: the same request again gets a basic reply.
    peer.Send(PairRequest(Word64At(*a, 32), 0xE000'0000'0000'0050, 0xE000'0000'0000'0060));
    const auto again = peer.Receive(1000);
    ASSERT_TRUE(again);
    EXPECT_EQ(Word64At(*again, 24), 0xE000'0000'0000'0060u);
  }
}

TEST(NtpResponderInterleaved, RequestsNotInInterleavedFormGetBasicRepliesAndLeaveTheEntry) {
  TNtpResponder server;
  server.SetNtpRule(InterleavedReply({.TxErrorsNs = {500}}));
  TRawPeer peer(server);
  peer.Send(PairRequest(1, 2, 3));
  const auto a = peer.Receive(1000);
  ASSERT_TRUE(a);
  const std::uint64_t key = Word64At(*a, 32);
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Request;
  } basic[] = {
      {"version 3", PairRequest(key, 4, 5, 0x1B)},
      {"version 1", PairRequest(key, 4, 5, 0x0B)},
      {"no Receive", PairRequest(key, 0, 5)},
      {"no Transmit", PairRequest(key, 4, 0)},
      {"Receive = Transmit", PairRequest(key, 5, 5)},
      {"lowest bit of Originate clear", PairRequest(key & ~1ull, 4, 5)},
      {"unknown Originate", PairRequest(key + 2, 4, 5)},
  };
  for (const auto& request : basic) {
    peer.Send(request.Request);
    const auto reply = peer.Receive(1000);
    ASSERT_TRUE(reply) << request.Name;
    EXPECT_EQ(Word64At(*reply, 24), Word64At(request.Request, 40)) << request.Name;
    EXPECT_NE(TimestampAt(*reply, 40), AddNanoseconds(TimestampAt(*a, 40), 500)) << request.Name;
  }
  peer.Send(PairRequest(key, 6, 7));
  const auto b = peer.Receive(1000);
  ASSERT_TRUE(b);
  EXPECT_EQ(Word64At(*b, 24), 6u);
  EXPECT_EQ(TimestampAt(*b, 40), AddNanoseconds(TimestampAt(*a, 40), 500));
}

TEST(RecordingSinks, KeepWhatTheyAreGiven) {
  TRecordingDiagnostics list;
  list.Append("a");
  list.Clear();
  list.Append("b");
  list.RepaintNow();
  EXPECT_EQ(list.Lines, std::vector<std::string>{"b"});
  EXPECT_EQ(list.Clears, 1);
  EXPECT_EQ(list.Repaints, 1);
  TRecordingVersionLabel label;
  label.SetVersion("1");
  label.SetVersion("2");
  EXPECT_EQ(label.Text, "2");
  EXPECT_EQ(label.History, (std::vector<std::string>{"1", "2"}));
}
