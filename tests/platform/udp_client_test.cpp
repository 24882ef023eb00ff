// The UDP client's contract over real loopback sockets, for each address family: host
// semantics, resolution, errors, receive. The same suite runs on BSD sockets and on Winsock.
#include "udp_client.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include "windows_api.h"
#else
#include <unistd.h>
#endif

#include <array>
#include <map>
#include <numeric>
#include <vector>

#include "clocks.h"
#include "ntp_responder.h"
#include "socket_address.h"
#include "socket_error_matcher.h"

using namespace std::chrono_literals;

namespace {

// A resolver that knows a fixed set of names (one address per family); records lookups.
struct TFakeResolver {
  std::vector<std::string> Lookups;
  std::map<std::pair<std::string, TAddressFamily>, TIpAddress> Names;

  THostResolver Function() {
    return [this](const std::string& host, TAddressFamily family) -> std::optional<TIpAddress> {
      Lookups.push_back(host);
      const auto found = Names.find({host, family});
      if (found == Names.end()) return std::nullopt;
      return found->second;
    };
  }
};

// Sends bytes from address to the loopback address of its family at toPort.
void SendFrom(const std::string& address, std::uint16_t toPort, std::vector<std::uint8_t> bytes) {
  const TIpAddress from = *ParseAddressLiteral(address);
  const TSocketHandle sender = ::socket(SystemFamily(from.Family), SOCK_DGRAM, 0);
  const TSocketAddress local = ToSocketAddress(from, 0);
  ::bind(sender, local.Get(), local.Size);
  const char* loopback = from.Family == TAddressFamily::IPv6 ? "::1" : "127.0.0.1";
  const TSocketAddress to = ToSocketAddress(*ParseAddressLiteral(loopback), toPort);
  ::sendto(sender, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
           to.Get(), to.Size);
#ifdef _WIN32
  ::closesocket(sender);
#else
  ::close(sender);
#endif
}

const std::vector<std::uint8_t> Request(48, 0x0B);

// Wine 8 binds a socket asked for 127.0.0.2 to every address; its replies then come from
// 127.0.0.1 and miss the client connected to 127.0.0.2. Windows serves it as asked.
constexpr const char* WineSecondAddressNote = "Wine cannot serve from 127.0.0.2";

// One address family: where its server listens, and texts that name that address directly.
struct TFamily {
  const char* Name;
  const char* Loopback;
  std::vector<const char*> Literals;
  // A sender on this address reaches the client's port but is not its peer.
  const char* Stranger;
};

const TFamily IPv4{
    "IPv4", "127.0.0.1", {"127.0.0.1", "localhost", "LocalHost", "LOCALHOST"}, "127.0.0.2"};
// An IPv6 client's socket also takes IPv4 datagrams (as mapped addresses) where the system
// makes dual-stack sockets: 127.0.0.1 is a stranger to it.
const TFamily IPv6{"IPv6", "::1", {"::1", "[::1]", "0:0:0:0:0:0:0:1", "::0001"}, "127.0.0.1"};

void PrintTo(const TFamily& family, std::ostream* out) {
  *out << family.Name;
}

class UdpClient : public ::testing::TestWithParam<TFamily> {
 protected:
  // Client aimed at Server, not yet connected.
  void Aim(const std::string& host) {
    Client.SetHost(host);
    Client.SetPort(Server.Port());
  }
  void AimAtServer() { Aim(GetParam().Loopback); }

  TNtpResponder Server{GetParam().Loopback};
  TFakeResolver Resolver;
  TUdpClient Client{Resolver.Function()};
};

INSTANTIATE_TEST_SUITE_P(Family, UdpClient, ::testing::Values(IPv4, IPv6),
                         [](const auto& info) { return info.param.Name; });

}  // namespace

TEST(UdpClientDefaults, Port123HostLoopbackNotConnected) {
  TUdpClient client;
  EXPECT_EQ(client.Port(), 123);
  EXPECT_EQ(client.Host(), "127.0.0.1");
  EXPECT_FALSE(client.Connected());
  EXPECT_NE(client.LocalPort(), 0);  // an open, bound socket from the start
}

TEST_P(UdpClient, LiteralsNeedNoResolver) {
  for (const char* host : GetParam().Literals) {
    Aim(host);
    Client.Connect();
    EXPECT_TRUE(Client.Connected()) << host;
    Client.SendBuffer(Request);
    std::array<std::uint8_t, 48> reply{};
    EXPECT_EQ(Client.ReceiveBuffer(reply, 1000), 48) << host;
  }
  EXPECT_TRUE(Resolver.Lookups.empty());
  EXPECT_EQ(Server.RequestCount(), GetParam().Literals.size());
}

TEST(UdpClientNames, ReachTheResolversIPv4AddressElseItsIPv6One) {
  TNtpResponder server4("127.0.0.1");
  TNtpResponder server6("::1", server4.Port());
  TFakeResolver resolver;
  resolver.Names[{"both.example", TAddressFamily::IPv4}] = *ParseAddressLiteral("127.0.0.1");
  resolver.Names[{"both.example", TAddressFamily::IPv6}] = *ParseAddressLiteral("::1");
  resolver.Names[{"six.example", TAddressFamily::IPv6}] = *ParseAddressLiteral("::1");
  TUdpClient client(resolver.Function());
  client.SetPort(server4.Port());
  struct TCase {
    const char* Host;
    const TNtpResponder& Answering;
    std::vector<std::string> Lookups;
  } cases[] = {
      {"both.example", server4, {"both.example"}},
      {"six.example", server6, {"six.example", "six.example"}},
  };
  for (const auto& c : cases) {
    server4.ClearRequests();
    server6.ClearRequests();
    resolver.Lookups.clear();
    client.SetHost(c.Host);
    client.Connect();
    client.SendBuffer(Request);
    std::array<std::uint8_t, 48> reply{};
    EXPECT_EQ(client.ReceiveBuffer(reply, 1000), 48) << c.Host;
    EXPECT_EQ(c.Answering.RequestCount(), 1u) << c.Host;
    EXPECT_EQ(server4.RequestCount() + server6.RequestCount(), 1u) << c.Host;
    EXPECT_EQ(resolver.Lookups, c.Lookups);
  }
}

TEST(UdpClientNames, OtherNamesGoToTheResolverUnchanged) {
  if (RunningUnderWine()) GTEST_SKIP() << WineSecondAddressNote;
  TNtpResponder server("127.0.0.1");
  TNtpResponder second("127.0.0.2", server.Port());
  TFakeResolver resolver;
  resolver.Names[{"ntp.example", TAddressFamily::IPv4}] = TIpAddress::FromIPv4(0x7F000002);
  TUdpClient client(resolver.Function());
  client.SetHost("ntp.example");
  client.SetPort(server.Port());
  client.Connect();
  client.SendBuffer(Request);
  std::array<std::uint8_t, 48> reply{};
  EXPECT_EQ(client.ReceiveBuffer(reply, 1000), 48);
  EXPECT_EQ(second.RequestCount(), 1u);
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(resolver.Lookups, std::vector<std::string>{"ntp.example"});
}

TEST(UdpClientNames, UnresolvableNameIsHostNotFound) {
  TNtpResponder server("127.0.0.1");
  TFakeResolver resolver;
  TUdpClient client(resolver.Function());
  client.SetPort(server.Port());
  client.Connect();
  // Names that are no literal: untrimmed, out of range, empty, a localhost look-alike,
  // broken IPv6 forms. Each is asked for IPv4, then for IPv6.
  const std::vector<std::string> hosts{"no.such.host", " 127.0.0.1", "256.1.1.1", "",
                                       "localhost.",   "[::1",       ":::1",      "[127.0.0.1]"};
  std::vector<std::string> expectedLookups;
  for (const auto& host : hosts) {
    client.SetHost(host);
    EXPECT_THAT([&] { client.Connect(); },
                ThrowsSocketError(11001, "Socket Error # 11001\r\nHost not found."))
        << host;
    EXPECT_FALSE(client.Connected()) << host;
    expectedLookups.insert(expectedLookups.end(), {host, host});
  }
  EXPECT_EQ(resolver.Lookups, expectedLookups);
}

TEST(UdpClientNames, ChangedHostTextDisconnectsSameTextDoesNot) {
  TUdpClient client;
  client.SetHost("localhost");
  client.Connect();
  client.SetHost("localhost");
  EXPECT_TRUE(client.Connected());
  // Exact, case-sensitive comparison: another spelling of the same host is a change.
  client.SetHost("Localhost");
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.Host(), "Localhost");
  client.Connect();
  client.SetHost("Localhost ");
  EXPECT_FALSE(client.Connected());
  EXPECT_EQ(client.Host(), "Localhost ");
}

TEST(UdpClientNames, ReconnectReachesTheNewHostInEitherFamily) {
  struct TCase {
    const char* From;
    const char* To;
  } cases[] = {{"127.0.0.1", "127.0.0.2"}, {"127.0.0.1", "::1"}, {"::1", "127.0.0.1"}};
  for (const auto& c : cases) {
    if (RunningUnderWine() && std::string(c.To) == "127.0.0.2") continue;  // see the note
    TNtpResponder first(c.From);
    TNtpResponder second(c.To, first.Port());
    TUdpClient client;
    client.SetPort(first.Port());
    client.SetHost(c.From);
    client.Connect();
    client.SetHost(c.To);
    client.Connect();
    client.SendBuffer(Request);
    std::array<std::uint8_t, 48> reply{};
    EXPECT_EQ(client.ReceiveBuffer(reply, 1000), 48) << c.From << " -> " << c.To;
    EXPECT_EQ(second.RequestCount(), 1u) << c.From << " -> " << c.To;
    EXPECT_EQ(first.RequestCount(), 0u) << c.From << " -> " << c.To;
  }
}

TEST_P(UdpClient, SendsExactlyTheBytesAsOneDatagram) {
  AimAtServer();
  Client.Connect();
  const std::vector<std::uint8_t> bytes{0x16, 0x02, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  Client.SendBuffer(bytes);
  Client.SendBuffer(Request);
  ASSERT_TRUE(Server.WaitForRequests(2, 1s));
  const auto requests = Server.Requests();
  EXPECT_EQ(requests[0].Bytes, bytes);
  EXPECT_EQ(requests[1].Bytes, Request);
  EXPECT_EQ(requests[0].SourcePort, Client.LocalPort());
  EXPECT_EQ(requests[0].SourceAddress.Family, ParseAddressLiteral(GetParam().Loopback)->Family);
}

TEST_P(UdpClient, TimeOutReturnsZeroAndLeavesTheBufferAlone) {
  Server.SetNtpRule(Silence());
  AimAtServer();
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer;
  buffer.fill(0xA5);
  const auto before = buffer;
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 48), 0);
  EXPECT_EQ(buffer, before);
}

std::int64_t Ns(const TClockReading& reading) {
  return reading.TotalNanoseconds();
}

// Linux stamps each datagram in the kernel: the send between the clock readings around
// SendBuffer and before the server took it, the receive after the server answered and before
// the receive returned. Stamps stay on across a reconnect (a new socket) and a pending transmit
// stamp does not cut a wait short. Elsewhere, and switched off, there are none. Round 0 only
// warms up: where no socket on the system had stamps on, the kernel switches its receive
// stamps on a moment later.
TEST_P(UdpClient, KernelStampsTheDatagramsItSendsAndReceives) {
#ifdef __linux__
  const bool kernel = true;
#else
  const bool kernel = false;
#endif
  AimAtServer();
  Client.SetKernelStamps(true);
  std::array<std::uint8_t, 48> buffer{};
  for (int round = 0; round < 4; ++round) {
    if (round == 2) Client.Connect();  // a fresh socket
    if (!Client.Connected()) Client.Connect();
    Client.SendBuffer(Request);
    ASSERT_EQ(Client.ReceiveBuffer(buffer, 1000), 48);
    Client.SendBuffer(Request);  // the round's stamps are those of this second exchange
    const TClockReading afterSend = ReadUtcClock();
    ASSERT_EQ(Client.ReceiveBuffer(buffer, 1000), 48);
    const TClockReading afterReceive = ReadUtcClock();
    const std::optional<TClockReading> sent = Client.LastSendStamp();
    const std::optional<TClockReading> received = Client.LastReceiveStamp();
    if (round == 0) continue;
    ASSERT_EQ(sent.has_value(), kernel) << round;
    ASSERT_EQ(received.has_value(), kernel) << round;
    if (!kernel) continue;
    const TReceivedRequest request = Server.Requests().back();
    EXPECT_LE(Ns(*sent), Ns(afterSend)) << round;
    EXPECT_LE(Ns(*sent), Ns(request.Arrival)) << round;
    EXPECT_GT(Ns(*sent), Ns(Server.Requests()[Server.Requests().size() - 2].Arrival)) << round;
    EXPECT_GE(Ns(*received), Ns(*request.Answered)) << round;
    EXPECT_LE(Ns(*received), Ns(afterReceive)) << round;
  }

  Server.SetNtpRule(Silence());
  Client.SendBuffer(Request);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Client.ReceiveDatagram(buffer, 60), TUdpClient::NoDatagram);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  EXPECT_EQ(Client.LastSendStamp().has_value(), kernel);

  Client.SetKernelStamps(false);
  Server.SetNtpRule(NtpReply());
  Client.SendBuffer(Request);
  ASSERT_EQ(Client.ReceiveBuffer(buffer, 1000), 48);
  EXPECT_FALSE(Client.LastSendStamp());
  EXPECT_FALSE(Client.LastReceiveStamp());
}

TEST_P(UdpClient, ShortDatagramFillsOnlyTheStart) {
  Server.SetNtpRule(RawReply({1, 2, 3}));
  AimAtServer();
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer;
  buffer.fill(0xA5);
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 1000), 3);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(buffer[3], 0xA5);
  EXPECT_EQ(buffer[47], 0xA5);
}

TEST_P(UdpClient, OversizedDatagramIsMessageTooLongKeepingItsFirstBytes) {
  AimAtServer();
  Client.Connect();
  for (const std::size_t size : {49, 100}) {
    std::vector<std::uint8_t> big(size);
    std::iota(big.begin(), big.end(), std::uint8_t{1});
    Server.SetNtpRule(RawReply(big));
    Client.SendBuffer(Request);
    std::array<std::uint8_t, 48> buffer{};
    EXPECT_THAT([&] { Client.ReceiveBuffer(buffer, 1000); },
                ThrowsSocketError(10040, "Socket Error # 10040\r\nMessage too long."))
        << size;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), big.begin())) << size;
    EXPECT_TRUE(Client.Connected());
  }
}

TEST_P(UdpClient, ClosedPortIsConnectionResetAtTheNextReceive) {
  Client.SetHost(GetParam().Loopback);
  Client.SetPort(ClosedUdpPort(GetParam().Loopback));
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer{};
  if (RunningUnderWine()) {
    // Accepted difference: Wine does not report the closed port, the receive times out.
    EXPECT_EQ(Client.ReceiveBuffer(buffer, 200), 0);
    return;
  }
  EXPECT_THAT([&] { Client.ReceiveBuffer(buffer, 1000); },
              ThrowsSocketError(10054, "Socket Error # 10054\r\nConnection reset by peer."));
  EXPECT_TRUE(Client.Connected());
}

TEST_P(UdpClient, TakesDatagramsOnlyFromTheConnectedPeer) {
  Server.SetNtpRule(Silence());
  AimAtServer();
  Client.Connect();
  SendFrom(GetParam().Stranger, Client.LocalPort(), {0xEE});  // right port, wrong address
  // Right address, wrong port: a bare socket of our own on the server's address.
  SendFrom(GetParam().Loopback, Client.LocalPort(), {0xEF});
  SendFrom(GetParam().Loopback, Client.LocalPort(), {0xF0});
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 100), 0);
  Server.SetNtpRule(RawReply({0x42}));
  Client.SendBuffer(Request);
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 1000), 1);
  EXPECT_EQ(buffer[0], 0x42);
}

TEST_P(UdpClient, FailedReconnectLeavesTheClientNotConnected) {
  AimAtServer();
  Client.Connect();
  Client.SetHost("nowhere");
  EXPECT_THROW(Client.Connect(), ESocketError);
  EXPECT_FALSE(Client.Connected());
  AimAtServer();
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 1000), 48);
}

TEST_P(UdpClient, ConnectWhileConnectedReconnects) {
  AimAtServer();
  Client.Connect();
  Client.Connect();
  EXPECT_TRUE(Client.Connected());
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 1000), 48);
}
