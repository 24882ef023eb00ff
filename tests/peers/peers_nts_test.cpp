// The NTS client against real NTS servers (started by run-with-peers): chronyd with its key
// exchange on localhost and [::1] port 4461, ntpsec's ntpd on 127.0.0.2 and [::2] port 4460,
// and a chronyd on 127.0.0.3 port 4461 whose certificate expires in 3 days. The key exchange,
// then NTP requests sealed and replies opened over a plain UDP socket.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "extension_fields.h"
#include "ke_client.h"
#include "ntp_timestamps.h"
#include "nts_error.h"
#include "nts_printers.h"
#include "nts_session.h"
#include "nts_test_certificates.h"
#include "udp_client.h"

using namespace nts;

namespace {

// The PEM file that trusts the servers' certificates; run-with-peers makes it.
std::string CaFile() {
  const char* file = std::getenv("NTPPROBE_NTS_CA");
  return file ? file : "";
}

struct TNtsServer {
  const char* Name;
  const char* Host;
  int KePort;
  const char* NtpHost;  // where NTP goes after the key exchange
  std::size_t CookieSize;
  bool SendsNtsNak;  // for a cookie it cannot read; ntpd 1.2.2 stays silent
};

void PrintTo(const TNtsServer& server, std::ostream* out) {
  *out << server.Name;
}

const TNtsServer Chronyd{"Chronyd", "localhost", 4461, "localhost", 100, true};
const TNtsServer ChronydIPv6{"ChronydIPv6", "[::1]", 4461, "[::1]", 100, true};
const TNtsServer Ntpd{"Ntpd", "127.0.0.2", 4460, "127.0.0.2", 104, false};
const TNtsServer NtpdIPv6{"NtpdIPv6", "[::2]", 4460, "[::2]", 104, false};

TNtsKeResult KeyExchange(const TNtsServer& server, const std::string& caFile = CaFile()) {
  TNtsKeOptions options;
  options.Host = server.Host;
  options.Port = server.KePort;
  options.CaFile = caFile;
  return RunNtsKeyExchange(options);
}

// A plain UDP socket to where the key exchange sends NTP.
struct TNtpLink {
  TUdpClient Client;
  explicit TNtpLink(const TNtsKeResult& exchange) {
    Client.SetHost(exchange.NtpHost);
    Client.SetPort(exchange.NtpPort);
    Client.Connect();
  }

  // Sends the sealed request for a client header whose Transmit is round; returns the reply.
  std::vector<std::uint8_t> Exchange(TNtsSession& session, std::uint32_t round) {
    TNTPPacket header;
    header.LiVnMode = NTPClientRequestByte0;
    header.TransmitTimestamp = MakeTimestamp(0xE9000000, round);
    TNtsDatagram request;
    const std::size_t size = session.SealRequest(header, request);
    Client.SendBuffer(std::span(request).first(size));
    TNtsDatagram reply;
    const int length = Client.ReceiveBuffer(reply, 1000);
    return {reply.begin(), reply.begin() + length};
  }
};

class PeersNts : public testing::TestWithParam<TNtsServer> {};

TEST_P(PeersNts, KeyExchangeThenHundredsOfAuthenticRepliesWithAPoolThatNeverEmpties) {
  const TNtsServer& server = GetParam();
  ASSERT_FALSE(CaFile().empty()) << "run this test through tests/peers/run-with-peers";

  const TNtsKeResult exchange = KeyExchange(server);
  EXPECT_EQ(exchange.Aead, 15);
  ASSERT_EQ(exchange.Cookies.size(), 8u);
  for (const TCookie& cookie : exchange.Cookies) EXPECT_EQ(cookie.Size, server.CookieSize);
  EXPECT_EQ(exchange.Keys.ClientToServer.size(), 32u);
  EXPECT_NE(exchange.Keys.ClientToServer, TAeadKey{});
  EXPECT_NE(exchange.Keys.ClientToServer, exchange.Keys.ServerToClient);
  EXPECT_EQ(exchange.NtpHost, server.NtpHost);
  EXPECT_EQ(exchange.NtpPort, 123);
  EXPECT_EQ(exchange.Certificate.Subject, "CN=ntpprobe test nts");
  EXPECT_EQ(exchange.Certificate.Issuer, "CN=ntpprobe test nts");
  EXPECT_EQ(exchange.Certificate.DaysLeft, 59);  // made for 60 days, a moment ago
  EXPECT_GT(exchange.DurationMs, 0);

  TNtsSession session(exchange);
  TNtpLink link(exchange);
  for (std::uint32_t round = 1; round <= 300; ++round) {
    const std::vector<std::uint8_t> reply = link.Exchange(session, round);
    ASSERT_FALSE(session.Cookies().Empty());
    TNTPPacket header;
    ASSERT_EQ(session.OpenReply(reply, header), TNtsReplyCheck::Authentic) << "round " << round;
    EXPECT_EQ(header.OriginateTimestamp, MakeTimestamp(0xE9000000, round));
    EXPECT_EQ(header.LiVnMode & 0x07, 4);  // a server's reply
    EXPECT_NE(header.Stratum, 0);
    ASSERT_EQ(session.Cookies().Size(), CookiePoolTarget) << "round " << round;
  }
  EXPECT_EQ(session.Counts().CookiesSpent, 300);
  EXPECT_EQ(session.Counts().CookiesReceived, 300);
  EXPECT_EQ(session.Counts().RejectedReplies, 0);
  EXPECT_EQ(session.Counts().NtsNaks, 0);
}

// A real reply with one byte changed on the way is refused, for what that byte is; the reply
// as it came still counts afterwards.
TEST_P(PeersNts, ReplyWithAByteChangedIsRefused) {
  const TNtsKeResult exchange = KeyExchange(GetParam());
  TNtsSession session(exchange);
  TNtpLink link(exchange);
  const std::vector<std::uint8_t> reply = link.Exchange(session, 1);

  std::size_t authenticator = 0;
  TFieldReader reader(reply, NTPPacketSize, MinPacketFieldSize);
  TExtensionField field;
  while (reader.Next(field)) {
    if (field.Type == FieldNtsAuthenticator) authenticator = field.Offset;
  }
  ASSERT_GT(authenticator, 0u);
  struct TFlip {
    const char* What;
    std::size_t Offset;
    TNtsReplyCheck Check;
  };
  const TFlip flips[] = {
      {"Transmit Timestamp", 47, TNtsReplyCheck::Unauthentic},
      {"Stratum", 1, TNtsReplyCheck::Unauthentic},
      {"Unique Identifier", NTPPacketSize + 4, TNtsReplyCheck::NotForThisRequest},
      {"nonce", authenticator + 8, TNtsReplyCheck::Unauthentic},
      {"ciphertext's tag", authenticator + 8 + 16, TNtsReplyCheck::Unauthentic},
      {"last byte", reply.size() - 1, TNtsReplyCheck::Unauthentic},
      {"authenticator's length", authenticator + 3, TNtsReplyCheck::Malformed},
  };
  for (const TFlip& flip : flips) {
    std::vector<std::uint8_t> changed = reply;
    changed[flip.Offset] ^= 0x04;
    TNTPPacket header;
    EXPECT_EQ(session.OpenReply(changed, header), flip.Check) << flip.What;
  }
  EXPECT_EQ(session.Counts().RejectedReplies, static_cast<int>(std::size(flips)));
  TNTPPacket header;
  EXPECT_EQ(session.OpenReply(reply, header), TNtsReplyCheck::Authentic);
}

// Cookies the server cannot read: chronyd answers with an NTS NAK, which the session
// recognises; ntpd does not answer.
TEST_P(PeersNts, CookiesTheServerCannotReadBringAnNtsNakOrSilence) {
  TNtsKeResult exchange = KeyExchange(GetParam());
  for (TCookie& cookie : exchange.Cookies) cookie.Bytes[cookie.Size - 1] ^= 0xFF;
  TNtsSession session(exchange);
  TNtpLink link(exchange);
  const std::vector<std::uint8_t> reply = link.Exchange(session, 1);
  if (!GetParam().SendsNtsNak) {
    EXPECT_TRUE(reply.empty());
    return;
  }
  TNTPPacket header;
  ASSERT_EQ(session.OpenReply(reply, header), TNtsReplyCheck::NtsNak);
  EXPECT_EQ(header.Stratum, 0);
  EXPECT_EQ(session.Counts().NtsNaks, 1);
}

TEST_P(PeersNts, KeyExchangeTrustingAnotherAuthorityFails) {
  const TTestAuthority other("another CA");
  const TTempFile otherCa(other.CertificatePem());
  try {
    KeyExchange(GetParam(), otherCa.Path());
    FAIL() << "no failure";
  } catch (const ENtsError& error) {
    EXPECT_EQ(error.Cause(), "certificate not trusted");
  }
}

INSTANTIATE_TEST_SUITE_P(BothServers, PeersNts,
                         testing::Values(Chronyd, ChronydIPv6, Ntpd, NtpdIPv6),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PeersNtsKeyExchange, ClosedPortIsRefused) {
  try {
    KeyExchange({"NoServer", "127.0.0.1", 4462, "", 0, false});
    FAIL() << "no failure";
  } catch (const ENtsError& error) {
    EXPECT_EQ(std::string(error.what()),
              "NTS key exchange with 127.0.0.1:4462 failed: connection refused");
  }
}

TEST(PeersNtsKeyExchange, CertificateThatExpiresInThreeDaysHasTwoWholeDaysLeft) {
  const TNtsKeResult exchange = KeyExchange({"Short", "127.0.0.3", 4461, "127.0.0.3", 100, true});
  EXPECT_EQ(exchange.Certificate.Subject, "CN=ntpprobe test nts-short");
  EXPECT_EQ(exchange.Certificate.DaysLeft, 2);
  EXPECT_EQ(exchange.Cookies.size(), 8u);
}

}  // namespace
