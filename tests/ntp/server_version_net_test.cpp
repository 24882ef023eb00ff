// The version query on a real connected client, against the loopback responder.
#include <gtest/gtest.h>

#include <chrono>

#include "ntp_responder.h"
#include "server_version.h"
#include "socket_error_matcher.h"

using namespace std::chrono_literals;

namespace {

class ServerVersionQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    Client.SetHost(Server.Address());
    Client.SetPort(Server.Port());
    Client.Connect();
  }

  TNtpResponder Server{"127.0.0.1"};
  TUdpClient Client;
};

}  // namespace

TEST_F(ServerVersionQuery, SendsTheTwelveRequestBytesAndReadsTheReply) {
  Server.SetControlRule(ControlReply("version=\"ntpd 4.2.8p15\", processor=\"x86_64\""));
  EXPECT_EQ(GetServerVersion(Client), "ntpd 4.2.8p15");
  const auto requests = Server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::vector<std::uint8_t> expected{0x16, 0x02, 0x01, 0x00, 0x00, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(requests[0].Bytes, expected);
}

TEST_F(ServerVersionQuery, SilentServerCostsOneWaitAndGivesEmptyText) {
  Server.SetControlRule(Silence());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(GetServerVersion(Client), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(Server.RequestCount(), 1u);
}

TEST_F(ServerVersionQuery, ReadsOnlyTheFirstDatagram) {
  Server.SetControlRule([](const TReceivedRequest& request) {
    return TResponderAction{0ms,
                            {BuildControlReply("version=\"first\"", request),
                             BuildControlReply("version=\"second\"", request)}};
  });
  EXPECT_EQ(GetServerVersion(Client), "first");
  // The second datagram is left queued at the socket, not consumed by the query.
  std::array<std::uint8_t, 512> rest{};
  EXPECT_GT(Client.ReceiveBuffer(rest, 1000), 0);
}

TEST_F(ServerVersionQuery, OversizedReplyRaisesMessageTooLong) {
  Server.SetControlRule(RawReply(std::vector<std::uint8_t>(513, 0x41)));
  EXPECT_THAT([&] { GetServerVersion(Client); },
              ThrowsSocketError(10040, "Socket Error # 10040\r\nMessage too long."));
}

TEST_F(ServerVersionQuery, ReplyOfExactly512BytesIsRead) {
  std::string data = "version=\"" + std::string(10, 'v') + "\"";
  data.resize(500, ' ');
  Server.SetControlRule(ControlReply(data));
  EXPECT_EQ(GetServerVersion(Client), std::string(10, 'v'));
}

TEST_F(ServerVersionQuery, JoinsTheFragmentsOfALongReplyInOrderOfOffset) {
  // 1000 bytes in three fragments of ntpd's 468; the version text crosses the first border.
  const std::string version = "ntpd 4.2.8p15@1.3728-o across fragments";
  std::string data = "leap=0, stratum=2, pad=\"" + std::string(423, 'x') + "\", ";
  ASSERT_EQ(data.size(), 450u);
  data += "version=\"" + version + "\", processor=\"x86_64\", pad2=\"";
  data += std::string(1000 - 2 - data.size(), 'y') + "\"\n";
  const struct {
    const char* Name;
    std::vector<std::size_t> Send;
    std::string Version;
  } cases[] = {
      {"in order", {0, 1, 2}, version},
      {"last first", {2, 0, 1}, version},
      {"backwards", {2, 1, 0}, version},
      // A fragment that never comes: the text of those that came, in order of offset.
      {"the last one lost", {1, 0}, version},
      {"the first one lost", {2, 1}, ""},
  };
  for (const auto& c : cases) {
    Server.SetControlRule(FragmentedControlReply(data, 468, c.Send));
    EXPECT_EQ(GetServerVersion(Client), c.Version) << c.Name;
    // Every fragment was read: nothing is left for the exchange.
    std::array<std::uint8_t, 512> rest{};
    EXPECT_EQ(Client.ReceiveBuffer(rest, 0), 0) << c.Name;
  }
}
