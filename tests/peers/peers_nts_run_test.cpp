// NTS in the timestamp test against the real NTS servers that run-with-peers starts (chronyd:
// key exchange on localhost port 4461, NTP on 127.0.0.1:123; ntpd: 127.0.0.2, port 4460; a
// chronyd on 127.0.0.3 whose certificate expires in 3 days): the real ntpprobe-cli, and an
// NTS link through a small loopback relay that spoils replies on their way.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "extension_fields.h"
#include "nts_link.h"
#include "timestamp_run.h"

namespace {

std::string CaFile() {
  const char* file = std::getenv("NTPPROBE_NTS_CA");
  return file ? file : "";
}

nlohmann::json JsonOf(const TCliOutcome& outcome) {
  return nlohmann::json::parse(outcome.Out);
}

struct TNtsPeer {
  const char* Name;
  const char* Host;
  const char* KePort;
};

class PeersNtsRun : public testing::TestWithParam<TNtsPeer> {};

// A whole run of sealed requests: every reply authentic, the pool never empty (one cookie
// back for each one used), no re-key.
TEST_P(PeersNtsRun, AWholeRunHasEveryReplyAuthenticAndTheCookiePoolFull) {
  const TNtsPeer peer = GetParam();
  const TCliOutcome outcome =
      RunCliProcess({"run", "127.0.0.1", peer.Host, "--nts", "--nts-ke-port", peer.KePort,
                     "--nts-ca", CaFile(), "--json", "--quiet"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const nlohmann::json json = JsonOf(outcome);
  EXPECT_FALSE(json["reference"].contains("nts"));
  const nlohmann::json& nts = json["server"]["nts"];
  EXPECT_EQ(nts["authentic_replies"], SampleCount);
  EXPECT_EQ(nts["cookies_used"], SampleCount);
  EXPECT_EQ(nts["cookies_received"], SampleCount);
  EXPECT_EQ(nts["auth_failures"], 0);
  EXPECT_EQ(nts["rekeys"], 0);
  EXPECT_EQ(nts["aead"], 15);
  EXPECT_EQ(nts["ntp_host"], peer.Host);
  EXPECT_EQ(nts["ntp_port"], 123);
  EXPECT_GT(nts["ke_ms"].get<double>(), 0);
  EXPECT_GT(nts["certificate"]["days_left"].get<int>(), 50);
  EXPECT_EQ(json["stale_replies"]["server"], 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, PeersNtsRun,
                         testing::Values(TNtsPeer{"Chronyd", "localhost", "4461"},
                                         TNtsPeer{"Ntpd", "127.0.0.2", "4460"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// One server against itself, plain as the reference and NTS as the test server, in one run.
TEST(PeersNtsCli, PlainAgainstNtsWithTheSameServerInOneRun) {
  const TCliOutcome outcome =
      RunCliProcess({"run", "localhost", "localhost", "--nts", "--nts-ke-port", "4461", "--nts-ca",
                     CaFile(), "--calls", "500", "--quiet"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  EXPECT_NE(outcome.Out.find("Stale replies: reference 0, server 0"), std::string::npos)
      << outcome.Out;
  EXPECT_EQ(outcome.Out.find("NTS reference server"), std::string::npos);
  EXPECT_NE(outcome.Out.find("NTS test server localhost: key exchange "), std::string::npos);
  EXPECT_NE(outcome.Out.find("authenticated replies 500, auth failures 0"), std::string::npos);
}

// NTS combines with interleaved pairs: chronyd answers both requests of every pair, sealed.
TEST(PeersNtsCli, InterleavedPairsWithNtsAreAnsweredInterleavedAndAuthentic) {
  const TCliOutcome outcome = RunCliProcess({"run", "127.0.0.2", "localhost", "--nts",
                                             "--nts-ke-port", "4461", "--nts-ca", CaFile(),
                                             "--interleaved", "--calls", "200", "--json"});
  ASSERT_EQ(outcome.ExitCode, 0) << outcome.Err;
  const nlohmann::json json = JsonOf(outcome);
  EXPECT_EQ(json["interleaved"]["answered"], 199);
  EXPECT_EQ(json["server"]["nts"]["authentic_replies"], 400);
  EXPECT_EQ(json["server"]["nts"]["auth_failures"], 0);
}

// A key exchange that fails is one line naming the server and the cause: exit 1 for run,
// CRITICAL for check.
TEST(PeersNtsCli, AFailedKeyExchangeIsOneLineNamingTheServerAndTheCause) {
  const struct {
    const char* Case;
    std::vector<std::string> Options;
    std::string Line;
  } cases[] = {
      {"no CA that trusts the server (the system's store)",
       {"--nts-ke-port", "4461"},
       "NTS key exchange with localhost:4461 failed: certificate not trusted"},
      {"key exchange port closed",
       {"--nts-ke-port", "4999", "--nts-ca", CaFile()},
       "NTS key exchange with localhost:4999 failed: connection refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    for (const char* command : {"run", "check"}) {
      std::vector<std::string> args{command, "127.0.0.1", "localhost", "--nts", "--calls", "10"};
      args.insert(args.end(), c.Options.begin(), c.Options.end());
      const TCliOutcome outcome = RunCliProcess(args);
      if (std::string(command) == "run") {
        EXPECT_EQ(outcome.ExitCode, 1);
        EXPECT_EQ(outcome.Err, "ntpprobe-cli: " + c.Line + "\n");
        EXPECT_EQ(outcome.Out, "");
      } else {
        EXPECT_EQ(outcome.ExitCode, 2);
        EXPECT_EQ(outcome.Out, "NTPPROBE CRITICAL - " + c.Line + "\n");
      }
    }
  }
}

TEST(PeersNtsCli, CheckIsCriticalForACertificateWithFewerDaysLeftThanTheCriticalDays) {
  const auto check = [](const char* critDays) {
    return RunCliProcess({"check", "127.0.0.1", "127.0.0.3", "--nts", "--nts-ke-port", "4461",
                          "--nts-ca", CaFile(), "--calls", "50", "--warn-cert-days", "2",
                          "--crit-cert-days", critDays});
  };
  const TCliOutcome critical = check("7");
  EXPECT_EQ(critical.ExitCode, 2) << critical.Out;
  EXPECT_EQ(critical.Out.rfind("NTPPROBE CRITICAL - test server 127.0.0.3: ", 0), 0)
      << critical.Out;
  EXPECT_NE(critical.Out.find("50 authenticated replies, auth failures 0, certificate 2 days "
                              "left"),
            std::string::npos)
      << critical.Out;
  EXPECT_NE(critical.Out.find(" cert_days=2;2:;7:;; auth_failures=0;;;0;"), std::string::npos)
      << critical.Out;
  // Two whole days left is below neither 2 nor 1: the same server is OK.
  const TCliOutcome ok = check("1");
  EXPECT_EQ(ok.ExitCode, 0) << ok.Out;
}

// A UDP relay on loopback between an NTS link and chronyd's NTP port: passes requests on and
// replies back, but hands each reply to Spoil first, which may change it.
class TSpoilingRelay {
 public:
  explicit TSpoilingRelay(std::function<void(std::vector<std::uint8_t>& reply,
                                             const std::vector<std::uint8_t>& request)>
                              spoil)
      : Spoil(std::move(spoil)) {
    Socket = socket(AF_INET, SOCK_DGRAM, 0);
    Upstream = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length);
    Port = ntohs(address.sin_port);
    address.sin_port = htons(123);
    connect(Upstream, reinterpret_cast<sockaddr*>(&address), sizeof address);
    timeval tick{0, 20000};
    setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    setsockopt(Upstream, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    Worker = std::thread([this] { Relay(); });
  }
  ~TSpoilingRelay() {
    Stop = true;
    Worker.join();
    close(Socket);
    close(Upstream);
  }
  int Port = 0;

 private:
  void Relay() {
    std::vector<std::uint8_t> request(2048), reply(2048);
    sockaddr_in client{};
    while (!Stop) {
      socklen_t length = sizeof client;
      const ssize_t got = recvfrom(Socket, request.data(), request.size(), 0,
                                   reinterpret_cast<sockaddr*>(&client), &length);
      if (got <= 0) continue;
      send(Upstream, request.data(), static_cast<std::size_t>(got), 0);
      const ssize_t answer = recv(Upstream, reply.data(), reply.size(), 0);
      if (answer <= 0) continue;
      std::vector<std::uint8_t> out(reply.begin(), reply.begin() + answer);
      Spoil(out, std::vector<std::uint8_t>(request.begin(), request.begin() + got));
      sendto(Socket, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&client), length);
    }
  }

  std::function<void(std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&)> Spoil;
  int Socket = -1;
  int Upstream = -1;
  std::atomic<bool> Stop = false;
  std::thread Worker;
};

// A kiss-o'-death NTSN for request, as a server sends it: the request's Unique Identifier
// field and nothing else after the header.
std::vector<std::uint8_t> ForgedNtsNak(const std::vector<std::uint8_t>& request) {
  std::vector<std::uint8_t> nak(NTPPacketSize, 0);
  nak[0] = 0x24;  // NTPv4, server
  std::memcpy(&nak[12], "NTSN", 4);
  std::memcpy(&nak[24], &request[40], 8);  // Originate: the request's Transmit Timestamp
  const std::size_t uniqueIdField = 4 + 32;
  nak.insert(nak.end(), request.begin() + NTPPacketSize,
             request.begin() + NTPPacketSize + uniqueIdField);
  return nak;
}

TNtsLinkReport CallsThroughRelay(TSpoilingRelay& relay, int calls, std::vector<int>& lengths) {
  TNtsLink link({4461, CaFile()});
  link.Start("localhost");
  TUdpClient client;
  client.SetHost("127.0.0.1");
  client.SetPort(relay.Port);
  client.Connect();
  TPacketBuffer reply{};
  for (int call = 0; call < calls; ++call) {
    TNTPPacket request{};
    request.LiVnMode = NTPClientRequestByte0;
    request.TransmitTimestamp.Fraction[3] = static_cast<std::uint8_t>(call + 1);
    lengths.push_back(link.Transact(client, request, reply, 500));
  }
  return link.Report();
}

TEST(PeersNtsRelay, AReplyWithOneByteFlippedIsDroppedAndCounted) {
  int replies = 0;
  TSpoilingRelay relay([&replies](std::vector<std::uint8_t>& reply, const auto&) {
    if (++replies == 3) reply[reply.size() - 5] ^= 0x01;  // inside the authenticator
  });
  std::vector<int> lengths;
  const TNtsLinkReport report = CallsThroughRelay(relay, 5, lengths);
  EXPECT_EQ(lengths, (std::vector<int>{48, 48, 0, 48, 48}));
  EXPECT_EQ(report.AuthFailures, 1);
  EXPECT_EQ(report.AuthenticReplies, 4);
  EXPECT_EQ(report.ReKeys, 0);
}

// A NAK carries no authenticator: it answers nothing, and brings a fresh key exchange (each in
// its own second of the link's run).
TEST(PeersNtsRelay, AForgedNtsNakAnswersNothingAndBringsAReKey) {
  int replies = 0;
  TSpoilingRelay relay([&replies](std::vector<std::uint8_t>& reply, const auto& request) {
    ++replies;
    if (replies == 2 || replies == 4) reply = ForgedNtsNak(request);
  });
  std::vector<int> lengths;
  const TNtsLinkReport report = CallsThroughRelay(relay, 6, lengths);
  EXPECT_EQ(lengths, (std::vector<int>{48, 0, 48, 0, 48, 48}));
  EXPECT_EQ(report.NtsNaks, 2);
  EXPECT_EQ(report.ReKeys, 2);
  EXPECT_EQ(report.AuthenticReplies, 4);
  EXPECT_EQ(report.AuthFailures, 0);
}

}  // namespace
