// The UDP client over real loopback sockets: host semantics, resolution, errors, receive.
#include "udp_client.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <array>
#include <map>
#include <vector>

#include "ntp_responder.h"

using namespace std::chrono_literals;

namespace {

// A resolver that must not be reached, or that knows a fixed set of names; records lookups.
struct TFakeResolver {
  std::vector<std::string> Lookups;
  std::map<std::string, std::uint32_t> Names;

  TIPv4Resolver Function() {
    return [this](const std::string& host) -> std::optional<std::uint32_t> {
      Lookups.push_back(host);
      const auto found = Names.find(host);
      if (found == Names.end()) return std::nullopt;
      return found->second;
    };
  }
};

void SendFrom(const std::string& address, std::uint16_t toPort, std::vector<std::uint8_t> bytes) {
  const TSocketHandle sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  ::bind(sender, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(toPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::sendto(sender, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<sockaddr*>(&to), sizeof to);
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

class UdpClient : public ::testing::Test {
 protected:
  // A client aimed at Server, not yet connected.
  void Aim(TUdpClient& client, const std::string& host) {
    client.SetHost(host);
    client.SetPort(Server.Port());
  }

  // Sends one request on the connected Client: `answering` gets it and replies, Server not.
  void ExpectOnlyAnswerFrom(const TNtpResponder& answering) {
    Client.SendBuffer(Request);
    std::array<std::uint8_t, 48> reply{};
    EXPECT_EQ(Client.ReceiveBuffer(reply, 1000), 48);
    EXPECT_EQ(answering.RequestCount(), 1u);
    EXPECT_EQ(Server.RequestCount(), 0u);
  }

  TNtpResponder Server{"127.0.0.1"};
  TFakeResolver Resolver;
  TUdpClient Client{Resolver.Function()};
};

}  // namespace

TEST(UdpClientDefaults, Port123HostLoopbackNotConnected) {
  TUdpClient client;
  EXPECT_EQ(client.Port(), 123);
  EXPECT_EQ(client.Host(), "127.0.0.1");
  EXPECT_FALSE(client.Connected());
  EXPECT_NE(client.LocalPort(), 0);  // an open, bound socket from the start
}

TEST_F(UdpClient, LiteralsAndLocalhostInAnyCaseNeedNoResolver) {
  for (const char* host : {"127.0.0.1", "localhost", "LocalHost", "LOCALHOST"}) {
    Aim(Client, host);
    Client.Connect();
    EXPECT_TRUE(Client.Connected()) << host;
    Client.SendBuffer(Request);
    std::array<std::uint8_t, 48> reply{};
    EXPECT_EQ(Client.ReceiveBuffer(reply, 1000), 48) << host;
  }
  EXPECT_TRUE(Resolver.Lookups.empty());
}

TEST_F(UdpClient, OtherNamesGoToTheResolverUnchanged) {
  if (RunningUnderWine()) GTEST_SKIP() << WineSecondAddressNote;
  TNtpResponder second("127.0.0.2", Server.Port());
  Resolver.Names["ntp.example"] = 0x7F000002;
  Aim(Client, "ntp.example");
  Client.Connect();
  ExpectOnlyAnswerFrom(second);
  EXPECT_EQ(Resolver.Lookups, std::vector<std::string>{"ntp.example"});
}

TEST_F(UdpClient, UnresolvableNameIsHostNotFound) {
  Aim(Client, "127.0.0.1");
  Client.Connect();
  // Names that are no literal: untrimmed, out of range, empty, a localhost look-alike.
  for (const char* host : {"no.such.host", " 127.0.0.1", "256.1.1.1", "", "localhost."}) {
    Aim(Client, host);
    try {
      Client.Connect();
      FAIL() << '"' << host << "\" connected";
    } catch (const ESocketError& error) {
      EXPECT_EQ(error.ErrorCode(), 11001);
      EXPECT_STREQ(error.what(), "Socket Error # 11001\r\nHost not found.");
    }
    EXPECT_FALSE(Client.Connected()) << host;
  }
  EXPECT_EQ(Resolver.Lookups, (std::vector<std::string>{"no.such.host", " 127.0.0.1", "256.1.1.1",
                                                        "", "localhost."}));
}

TEST_F(UdpClient, ChangedHostTextDisconnectsSameTextDoesNot) {
  Aim(Client, "localhost");
  Client.Connect();
  Client.SetHost("localhost");
  EXPECT_TRUE(Client.Connected());
  // Exact, case-sensitive comparison: another spelling of the same host is a change.
  Client.SetHost("Localhost");
  EXPECT_FALSE(Client.Connected());
  EXPECT_EQ(Client.Host(), "Localhost");
  Client.Connect();
  Client.SetHost("Localhost ");
  EXPECT_FALSE(Client.Connected());
  EXPECT_EQ(Client.Host(), "Localhost ");
}

TEST_F(UdpClient, ReconnectReachesTheNewHost) {
  if (RunningUnderWine()) GTEST_SKIP() << WineSecondAddressNote;
  TNtpResponder second("127.0.0.2", Server.Port());
  Aim(Client, "127.0.0.1");
  Client.Connect();
  Client.SetHost("127.0.0.2");
  Client.Connect();
  ExpectOnlyAnswerFrom(second);
}

TEST_F(UdpClient, SendsExactlyTheBytesAsOneDatagram) {
  Aim(Client, "127.0.0.1");
  Client.Connect();
  const std::vector<std::uint8_t> bytes{0x16, 0x02, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  Client.SendBuffer(bytes);
  Client.SendBuffer(Request);
  ASSERT_TRUE(Server.WaitForRequests(2, 1s));
  const auto requests = Server.Requests();
  EXPECT_EQ(requests[0].Bytes, bytes);
  EXPECT_EQ(requests[1].Bytes, Request);
  EXPECT_EQ(requests[0].SourcePort, Client.LocalPort());
}

TEST_F(UdpClient, TimeOutReturnsZeroAndLeavesTheBufferAlone) {
  Server.SetNtpRule(Silence());
  Aim(Client, "127.0.0.1");
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer;
  buffer.fill(0xA5);
  const auto before = buffer;
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 48), 0);
  EXPECT_EQ(buffer, before);
}

TEST_F(UdpClient, ShortDatagramFillsOnlyTheStart) {
  Server.SetNtpRule(RawReply({1, 2, 3}));
  Aim(Client, "127.0.0.1");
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

TEST_F(UdpClient, OversizedDatagramIsMessageTooLongKeepingItsFirstBytes) {
  std::vector<std::uint8_t> big(49);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i + 1);
  Server.SetNtpRule(RawReply(big));
  Aim(Client, "127.0.0.1");
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer{};
  try {
    Client.ReceiveBuffer(buffer, 1000);
    FAIL() << "no exception";
  } catch (const ESocketError& error) {
    EXPECT_EQ(error.ErrorCode(), 10040);
    EXPECT_STREQ(error.what(), "Socket Error # 10040\r\nMessage too long.");
  }
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), big.begin()));
  EXPECT_TRUE(Client.Connected());
}

TEST_F(UdpClient, ClosedPortIsConnectionResetAtTheNextReceive) {
  Client.SetHost("127.0.0.1");
  Client.SetPort(ClosedUdpPort());
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer{};
  if (RunningUnderWine()) {
    // Accepted difference: Wine does not report the closed port, the receive times out.
    EXPECT_EQ(Client.ReceiveBuffer(buffer, 200), 0);
    return;
  }
  try {
    Client.ReceiveBuffer(buffer, 1000);
    FAIL() << "no exception";
  } catch (const ESocketError& error) {
    EXPECT_EQ(error.ErrorCode(), 10054);
    EXPECT_STREQ(error.what(), "Socket Error # 10054\r\nConnection reset by peer.");
  }
  EXPECT_TRUE(Client.Connected());
}

TEST_F(UdpClient, TakesDatagramsOnlyFromTheConnectedPeer) {
  Server.SetNtpRule(Silence());
  Aim(Client, "127.0.0.1");
  Client.Connect();
  SendFrom("127.0.0.2", Client.LocalPort(), {0xEE});  // right port, wrong address
  // Right address, wrong port: a bare socket of our own on 127.0.0.1.
  SendFrom("127.0.0.1", Client.LocalPort(), {0xEF});
  SendFrom("127.0.0.1", Client.LocalPort(), {0xF0});
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 100), 0);
  Server.SetNtpRule(RawReply({0x42}));
  Client.SendBuffer(Request);
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 1000), 1);
  EXPECT_EQ(buffer[0], 0x42);
}

TEST_F(UdpClient, FailedReconnectLeavesTheClientNotConnected) {
  Aim(Client, "127.0.0.1");
  Client.Connect();
  Client.SetHost("nowhere");
  EXPECT_THROW(Client.Connect(), ESocketError);
  EXPECT_FALSE(Client.Connected());
  Client.SetHost("127.0.0.1");
  Client.Connect();
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 1000), 48);
}

TEST_F(UdpClient, ConnectWhileConnectedReconnects) {
  Aim(Client, "127.0.0.1");
  Client.Connect();
  Client.Connect();
  EXPECT_TRUE(Client.Connected());
  Client.SendBuffer(Request);
  std::array<std::uint8_t, 48> buffer{};
  EXPECT_EQ(Client.ReceiveBuffer(buffer, 1000), 48);
}
