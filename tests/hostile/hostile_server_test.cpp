// Servers that misbehave: oversized, garbage, flooding, stray, silent, rate-limiting, or
// with markup in their version text. Each ends in a socket error or goes on quietly; none
// crashes, hangs beyond the waits, or puts one call's reply into another call's slot.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ntp_header.h"
#include "ntp_responder.h"
#include "recording_sinks.h"
#include "run_analysis.h"
#include "server_version.h"
#include "socket_error_matcher.h"
#include "timestamp_run.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* ReferenceAddress = "127.0.0.1";
constexpr const char* TestAddress = "127.0.0.2";

struct TStoredCall {
  int Slot;
  TNTPPacket Request;
  TNTPPacket RefReply;
  TNTPPacket TestReply;
};

std::vector<std::uint8_t> Bytes(const TNTPPacket& packet) {
  std::vector<std::uint8_t> bytes(NTPPacketSize);
  std::memcpy(bytes.data(), &packet, NTPPacketSize);
  return bytes;
}

// Every datagram that a rule sent, in the order of the requests it answered.
struct TSentLog {
  std::mutex Lock;
  std::vector<std::vector<std::uint8_t>> Datagrams;
};

class HostileServers : public testing::Test {
 protected:
  void SetUp() override {
    Test.SetPorts(Reference.Port(), Server.Port());
    Test.OnCallStored = [this](const TCallRecord& call) {
      Calls.push_back({call.Slot, call.Request, call.RefReply, call.TestReply});
    };
  }

  void Run() { Test.Run(ReferenceAddress, TestAddress); }

  // The first calls of a run, made as Run makes them: for servers that let each call wait.
  void RunCalls(int calls) {
    Test.StartRun(ReferenceAddress, TestAddress);
    for (int call = 0; call < calls; ++call) Test.NextCall();
  }

  static bool Fresh(const TNTPPacket& reply, const TNTPPacket& request) {
    return reply.OriginateTimestamp == request.TransmitTimestamp;
  }

  // A run's replies: the first calls each take the reply to their own request; every later
  // one takes the reply to its own request or, when its reply missed the 48 ms wait (a busy
  // machine), keeps the reply to an earlier request of the same run: never a later one.
  static constexpr int FirstFreshSlots = 10;
  void ExpectRepliesOfTheirOwnCalls(const std::vector<TStoredCall>& calls) {
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(SampleCount - 1));
    std::set<std::uint64_t> sent;
    for (const TStoredCall& call : calls) {
      sent.insert(NTPTimestampToRaw(call.Request.TransmitTimestamp));
      for (const TNTPPacket* reply : {&call.RefReply, &call.TestReply}) {
        EXPECT_EQ(sent.count(NTPTimestampToRaw(reply->OriginateTimestamp)), 1u)
            << "slot " << call.Slot;
      }
      if (call.Slot <= FirstFreshSlots) {
        EXPECT_TRUE(Fresh(call.RefReply, call.Request)) << "slot " << call.Slot;
        EXPECT_TRUE(Fresh(call.TestReply, call.Request)) << "slot " << call.Slot;
      }
    }
  }

  TNtpResponder Reference{ReferenceAddress};
  TNtpResponder Server{TestAddress};
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefLabel;
  TRecordingVersionLabel TestLabel;
  TTimestampTest Test{Diagnostics, RefLabel, TestLabel};
  std::vector<TStoredCall> Calls;
};

void ExpectMessageTooLong(const std::function<void()>& action) {
  EXPECT_THAT(action, ThrowsSocketError(SocketErrorMessageTooLong,
                                        "Socket Error # 10040\r\nMessage too long."));
}

// A datagram longer than the receive array ends the run with 10040; the array keeps its
// first bytes; the datagram is gone, so the next run gets fresh replies.
enum class TOversizedAt { ReferenceExchange, TestExchange, TestVersionQuery };
struct TOversizedCase {
  const char* Name;
  TOversizedAt At;
  std::size_t Length;
};

class OversizedReply : public HostileServers, public testing::WithParamInterface<TOversizedCase> {};

TEST_P(OversizedReply, EndsTheRunWithMessageTooLongAndTheNextRunIsClean) {
  const TOversizedCase c = GetParam();
  constexpr std::size_t ControlHeader = 12;
  switch (c.At) {
    case TOversizedAt::ReferenceExchange:
      Reference.QueueNtp(NtpReply({.Length = c.Length}));
      break;
    case TOversizedAt::TestExchange:
      Server.QueueNtp(NtpReply({.Length = c.Length}));
      break;
    case TOversizedAt::TestVersionQuery:
      Server.QueueControl(
          ControlReply("version=\"" + std::string(c.Length - ControlHeader - 10, 'v') + "\""));
      break;
  }

  ExpectMessageTooLong([&] { Run(); });
  EXPECT_TRUE(Calls.empty());

  // The query failed after the connect: the label keeps its text, and the client counts as
  // connected, so the next run asks no version (below).
  if (c.At == TOversizedAt::TestVersionQuery) {
    EXPECT_TRUE(TestLabel.History.empty());
  }

  Run();
  ExpectRepliesOfTheirOwnCalls(Calls);
  EXPECT_EQ(RefLabel.History, std::vector<std::string>{"ntp test responder"});
  EXPECT_EQ(TestLabel.History.size(), c.At == TOversizedAt::TestVersionQuery ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OversizedReply,
    testing::Values(TOversizedCase{"Reference49Bytes", TOversizedAt::ReferenceExchange, 49},
                    TOversizedCase{"Test64KiB", TOversizedAt::TestExchange, 65'507},
                    TOversizedCase{"VersionQuery513Bytes", TOversizedAt::TestVersionQuery, 513},
                    TOversizedCase{"VersionQuery64KiB", TOversizedAt::TestVersionQuery, 65'500}),
    [](const auto& info) { return std::string(info.param.Name); });

// Random bytes of random length (0 to 48) for every request, and a random control reply.
// Garbage for the exchange never has mode 6 or 7 (mode 4 or 5 in their place): the exchange
// drops those (see StrayMessage), and every drop would cost a call its whole wait.
enum class TGarbageModes { Any, NoControlOrPrivate };
TResponderRule Garbage(std::shared_ptr<TSentLog> log, std::size_t maxLength, unsigned seed,
                       TGarbageModes modes = TGarbageModes::Any) {
  auto random = std::make_shared<std::mt19937>(seed);
  return [log, random, maxLength, modes](const TReceivedRequest&) {
    std::vector<std::uint8_t> bytes(
        std::uniform_int_distribution<std::size_t>(0, maxLength)(*random));
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>((*random)());
    if (modes == TGarbageModes::NoControlOrPrivate && !bytes.empty() && (bytes[0] & 6) == 6) {
      bytes[0] &= ~2;
    }
    std::lock_guard guard(log->Lock);
    log->Datagrams.push_back(bytes);
    return TResponderAction{{}, {bytes}};
  };
}

TEST_F(HostileServers, GarbageIsStoredAsItCameInTheSlotOfItsCall) {
  auto sent = std::make_shared<TSentLog>();
  auto control = std::make_shared<TSentLog>();
  Server.SetNtpRule(Garbage(sent, NTPPacketSize, 1, TGarbageModes::NoControlOrPrivate));
  Server.SetControlRule(Garbage(control, VersionReplyBufferSize, 2));
  Reference.SetControlRule(Garbage(control, VersionReplyBufferSize, 3));

  Run();

  ASSERT_EQ(Calls.size(), static_cast<std::size_t>(SampleCount - 1));
  ASSERT_EQ(sent->Datagrams.size(), static_cast<std::size_t>(SampleCount));
  // Slot k holds what came for call k (request k; the warm-up was request 0), laid over the
  // bytes of earlier datagrams where it was shorter; late ones may lag, never lead.
  int inOwnSlot = 0;
  for (const TStoredCall& call : Calls) {
    const auto stored = Bytes(call.TestReply);
    bool matched = false;
    for (int k = call.Slot; k >= 0 && !matched; --k) {
      const auto& datagram = sent->Datagrams[k];
      matched = std::equal(datagram.begin(), datagram.end(), stored.begin());
      if (matched && k == call.Slot) ++inOwnSlot;
    }
    EXPECT_TRUE(matched) << "slot " << call.Slot;
    EXPECT_EQ(Test.Samples().ServerRXTimes[call.Slot],
              NTPToDateTime(call.TestReply.ReceiveTimestamp) * MicrosecondsPerDay);
  }
  EXPECT_GE(inOwnSlot, (SampleCount - 1) * 95 / 100);
  ASSERT_EQ(Diagnostics.Lines.size(), 5u);
  for (const auto& line : Diagnostics.Lines) EXPECT_EQ(line.size(), 5u + 27u) << line;
  EXPECT_LE(TestLabel.Text.size(), 3 * MaxVersionLength);

  // The analysis counts every slot of garbage in some bin, however far out of scale.
  const TRunAnalysis analysis = AnalyseSamples(Test.Samples());
  int counted = 0;
  for (const auto count : analysis.ServerCounts) counted += count;
  EXPECT_EQ(counted, SampleCount);
}

TEST_F(HostileServers, AFloodOfCopiesIsDroppedAndTheRunStaysInStep) {
  // Fifty copies of the warm-up's reply. A call in the warm-up's millisecond sends the same
  // Transmit and takes a copy as its own; every later call drops what is left of them as
  // replies to an earlier request and takes its own reply. The reference is untouched.
  Server.QueueNtp(NtpReply({.Stratum = 15, .Copies = 50}));

  Run();

  ExpectRepliesOfTheirOwnCalls(Calls);
  for (const TStoredCall& call : Calls) {
    if (call.TestReply.Stratum == 15) {
      EXPECT_TRUE(Fresh(call.TestReply, call.Request)) << "slot " << call.Slot;
    }
  }
  // No slot lags behind the flood; a busy machine may let a reply miss its wait now and then.
  EXPECT_LT(Test.ReplyQuality().Server.Stale, 10);
  // The last calls took queued replies at once: their requests may still be on their way.
  EXPECT_TRUE(Server.WaitForRequests(SampleCount + 1, 1s));
  EXPECT_EQ(Server.RequestCount(), static_cast<std::size_t>(SampleCount + 1));
}

// A control (mode 6) or private (mode 7) message that reaches the exchange, of any length, is
// no reply to its request: it is dropped and the receive waits on for the reply.
struct TStrayMessageCase {
  const char* Name;
  std::function<void(TNtpResponder& reference, TNtpResponder& server)> Arrange;
  const char* TestVersion;
};

void PrintTo(const TStrayMessageCase& c, std::ostream* out) {
  *out << c.Name;
}

class StrayMessage : public HostileServers,
                     public testing::WithParamInterface<TStrayMessageCase> {};

TEST_P(StrayMessage, IsDroppedAndEveryCallTakesItsOwnReply) {
  GetParam().Arrange(Reference, Server);

  Run();

  ExpectRepliesOfTheirOwnCalls(Calls);
  for (const TStoredCall& call : Calls) {
    ASSERT_EQ(call.RefReply.LiVnMode & 7, 4) << "slot " << call.Slot;
    ASSERT_EQ(call.TestReply.LiVnMode & 7, 4) << "slot " << call.Slot;
  }
  EXPECT_EQ(TestLabel.Text, GetParam().TestVersion);
}

// Before its own reply, a copy of it as a private message (mode 7): it names the request.
TResponderRule PrivateCopyFirst() {
  return [](const TReceivedRequest& request) {
    auto copy = BuildNtpReply({.LiVnMode = 0x27}, request);
    return TResponderAction{{}, {copy, BuildNtpReply({}, request)}};
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrayMessage,
    testing::Values(
        TStrayMessageCase{"SecondCopyOfTheVersionReply",
                          [](TNtpResponder&, TNtpResponder& server) {
                            server.QueueControl([](const TReceivedRequest& request) {
                              const auto reply = BuildControlReply(
                                  "version=\"twice\", processor=\"x86_64\", system=\"Linux\"",
                                  request);
                              return TResponderAction{{}, {reply, reply}};
                            });
                          },
                          "twice"},
        TStrayMessageCase{"VersionReplyAfterItsWait",
                          [](TNtpResponder&, TNtpResponder& server) {
                            server.QueueControl(ControlReply("version=\"slow\"", 600ms));
                          },
                          ""},
        TStrayMessageCase{"LateFragmentOf480Bytes",
                          [](TNtpResponder&, TNtpResponder& server) {
                            server.QueueControl(FragmentedControlReply(
                                "version=\"late\", " + std::string(1000, 'x'), 468, {0, 1}, 600ms));
                          },
                          ""},
        TStrayMessageCase{"PrivateMessageBeforeEveryReply",
                          [](TNtpResponder& reference, TNtpResponder& server) {
                            reference.SetNtpRule(PrivateCopyFirst());
                            server.SetNtpRule(PrivateCopyFirst());
                          },
                          "ntp test responder"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HostileServers, RepliesFromAnotherPortOrAddressAreNeverTaken) {
  Reference.SetNtpRule(ReplyFrom(ReferenceAddress, NtpReply()));
  Reference.SetControlRule(ReplyFrom(ReferenceAddress, ControlReply("version=\"stray\"")));
  Server.SetNtpRule(ReplyFrom("127.0.0.3", NtpReply()));
  Server.SetControlRule(ReplyFrom("127.0.0.3", ControlReply("version=\"stray\"")));

  RunCalls(4);

  EXPECT_EQ(RefLabel.History, std::vector<std::string>{""});
  EXPECT_EQ(TestLabel.History, std::vector<std::string>{""});
  ASSERT_EQ(Calls.size(), 3u);
  for (const TStoredCall& call : Calls) {
    EXPECT_EQ(Bytes(call.RefReply), std::vector<std::uint8_t>(NTPPacketSize)) << call.Slot;
    EXPECT_EQ(Bytes(call.TestReply), std::vector<std::uint8_t>(NTPPacketSize)) << call.Slot;
  }
  EXPECT_EQ(Reference.RequestCount(), 5u);
  EXPECT_EQ(Server.RequestCount(), 5u);
}

// The stray replies of the test above do reach the client's port: an unconnected socket
// there takes them, from the other address and port.
TEST(StrayReplies, ArriveFromTheOtherAddressAndPort) {
  TNtpResponder server(TestAddress);
  server.SetNtpRule(ReplyFrom("127.0.0.3", NtpReply()));
  const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(socket, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.Port());
  ::inet_pton(AF_INET, TestAddress, &to.sin_addr);
  std::vector<std::uint8_t> request(NTPPacketSize, 0);
  request[0] = NTPClientRequestByte0;
  ::sendto(socket, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);

  pollfd waitFor{socket, POLLIN, 0};
  ASSERT_EQ(::poll(&waitFor, 1, 1000), 1);
  std::uint8_t reply[64];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  EXPECT_EQ(::recvfrom(socket, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &size),
            static_cast<ssize_t>(NTPPacketSize));
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), 0x7F000003u);
  EXPECT_NE(ntohs(from.sin_port), server.Port());
  ::close(socket);
}

TEST_F(HostileServers, VersionTextWithMarkupAndControlBytesComesThroughAsItsCharacters) {
  Server.SetControlRule(ControlReply(
      "leap=0, version=\"<b>x</b><img src=x onerror=alert(1)>\x01\x1b[2J\r\nline2\t\xe9\x80\xff\", "
      "processor=\"x86_64\""));

  RunCalls(2);

  EXPECT_EQ(TestLabel.Text,
            "<b>x</b><img src=x onerror=alert(1)>\x01\x1b[2J\r\nline2\t\u00e9\u20ac\u00ff");
}

TEST_F(HostileServers, AServerThatFallsSilentLeavesItsLastReplyAndCostsOnlyTheWaits) {
  auto answered = std::make_shared<int>(0);
  Server.SetNtpRule([answered, reply = NtpReply()](const TReceivedRequest& request) {
    return ++*answered <= 10 ? reply(request) : TResponderAction{};
  });

  const auto start = std::chrono::steady_clock::now();
  RunCalls(20);
  const auto elapsed = std::chrono::steady_clock::now() - start;

  ASSERT_EQ(Calls.size(), 19u);
  for (const TStoredCall& call : Calls) {
    EXPECT_TRUE(Fresh(call.RefReply, call.Request)) << "slot " << call.Slot;
    if (call.Slot < 10) {
      EXPECT_TRUE(Fresh(call.TestReply, call.Request)) << "slot " << call.Slot;
    } else {
      EXPECT_EQ(Bytes(call.TestReply), Bytes(Calls[8].TestReply)) << "slot " << call.Slot;
    }
  }
  // Ten silent waits of 48 ms; nothing waits longer.
  EXPECT_GE(elapsed, 10 * std::chrono::milliseconds(ReplyWaitMs));
  EXPECT_LT(elapsed, 10 * std::chrono::milliseconds(ReplyWaitMs) + 1s);
}

TEST_F(HostileServers, AKissOfDeathIsStoredLikeAnyReply) {
  // As ntpd sends it: LI 3, version 1, mode 4, stratum 0, reference id RATE, RX equal to TX.
  Server.SetNtpRule(
      NtpReply({.LiVnMode = 0xCC, .Stratum = 0, .ReferenceId = {'R', 'A', 'T', 'E'}}));

  Run();

  ExpectRepliesOfTheirOwnCalls(Calls);
  const TRunAnalysis analysis = AnalyseSamples(Test.Samples());
  EXPECT_EQ(analysis.ServerMax, 0.0);
  EXPECT_EQ(analysis.ServerScale, ServerScales.front());
  EXPECT_EQ(Server.RequestCount(), static_cast<std::size_t>(SampleCount + 1));
}

}  // namespace
