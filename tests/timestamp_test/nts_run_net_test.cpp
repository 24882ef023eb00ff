// Runs whose test server is asked with NTS, through real sockets and real TLS, against a whole
// NTS server on loopback (key exchange on 127.0.0.1, NTP on 127.0.0.2) whose replies each test
// scripts: what reaches the results is authentic, and lost replies do not end NTS.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "no_names_resolver.h"
#include "ntp_responder.h"
#include "nts_loopback_server.h"
#include "nts_server_codec.h"
#include "recording_sinks.h"
#include "timestamp_run.h"

namespace {

const TTestAuthority& Authority() {
  static const TTestAuthority authority;
  return authority;
}

using TDatagrams = std::vector<std::vector<std::uint8_t>>;

// NTP seconds of 1990-01-01 and 2030-01-01, 00:00 UTC.
constexpr std::uint32_t Seconds1990 = 2'840'140'800u;
constexpr std::uint32_t Seconds2030 = 4'102'444'800u;

// A NAK for request, as anyone on the path can forge it, with RX 1990 and TX 2030.
std::vector<std::uint8_t> ForgedNak(const TNtsRequest& request) {
  std::vector<std::uint8_t> nak = BuildNtsNak(request.Bytes);
  StoreBigEndian32(Seconds1990, &nak[32]);
  StoreBigEndian32(Seconds2030, &nak[40]);
  return nak;
}

double Micros(std::uint32_t ntpSeconds) {
  TNTPTimestamp stamp{};
  StoreBigEndian32(ntpSeconds, stamp.Seconds.data());
  return NTPToDateTime(stamp) * MicrosecondsPerDay;
}

class NtsRun : public ::testing::Test {
 protected:
  // The test server: NTS with the script's replies; the reference a plain responder.
  void Serve(TNtsScript script) {
    Server =
        std::make_unique<TNtsLoopbackServer>(Authority().Issue({}), "127.0.0.2", std::move(script));
    Probe.SetPorts(Reference.Port(), TUdpClient::DefaultPort);
    Probe.SetTestNts(TNtsLinkOptions{Server->KePort(), CaFile.Path(), NoNamesResolver()});
  }
  void Calls(int calls) {
    Probe.StartRun("127.0.0.1", "127.0.0.1");
    for (int call = 0; call < calls; ++call) Probe.NextCall();
  }
  std::size_t NtpRequests() {
    std::size_t count = 0;
    for (const auto& request : Server->NtpServer().Requests()) count += (request.Bytes[0] & 7) != 6;
    return count;
  }

  TTempFile CaFile{Authority().CertificatePem()};
  TNtpResponder Reference{"127.0.0.1"};
  std::unique_ptr<TNtsLoopbackServer> Server;
  TRecordingDiagnostics Diagnostics;
  TRecordingVersionLabel RefLabel;
  TRecordingVersionLabel TestLabel;
  TTimestampTest Probe{Diagnostics, RefLabel, TestLabel, TextLocale{}, NoNamesResolver()};
};

// A NAK has no authenticator: it brings its re-key, but the call keeps the reply it held, as
// when none came; its stamps reach neither the Quick check nor the store.
TEST_F(NtsRun, AForgedNakIsCountedAndReKeyedButNeverTheCallsReply) {
  Serve([](const TNtsRequest& request) {
    return TDatagrams{request.Number == 1 ? ForgedNak(request) : AuthenticReply(request)};
  });
  Calls(4);  // the warm-up, then slots 1..3; slot 1 (the Quick check's) gets the NAK

  const TNtsLinkReport nts = Probe.TestNts()->Report();
  EXPECT_EQ(nts.NtsNaks, 1);
  EXPECT_EQ(nts.ReKeys, 1);
  EXPECT_EQ(nts.AuthenticReplies, 3);
  EXPECT_EQ(Server->KeyExchanges(), 2);
  EXPECT_EQ(Probe.ReplyQuality().Server.Stale, 1);
  for (const std::string& line : Diagnostics.Lines) {
    EXPECT_EQ(line.find("1990"), std::string::npos) << line;
    EXPECT_EQ(line.find("2030"), std::string::npos) << line;
  }
  for (int slot = 1; slot <= 3; ++slot) {
    EXPECT_LT(Probe.Samples().ServerRXTimes[slot], Micros(Seconds2030)) << slot;
    EXPECT_GT(Probe.Samples().ServerRXTimes[slot], Micros(Seconds1990) + 1e15) << slot;
    EXPECT_LT(Probe.Samples().ServerTXTimes[slot], Micros(Seconds2030)) << slot;
  }
  EXPECT_EQ(Probe.ExactValues().StoredSlots(), 2);
}

// Whatever its size, a datagram that is not authentic is dropped and the wait goes on for the
// authentic reply behind it: one too long for any reply, and an empty one.
TEST_F(NtsRun, OversizedAndEmptyDatagramsAreDroppedAndTheReplyBehindThemTaken) {
  Serve([](const TNtsRequest& request) {
    TDatagrams datagrams;
    if (request.Number == 1) datagrams.push_back(std::vector<std::uint8_t>(3000, 0x24));
    if (request.Number == 2) datagrams.push_back({});
    datagrams.push_back(AuthenticReply(request));
    return datagrams;
  });
  ASSERT_NO_THROW(Calls(4));

  const TNtsLinkReport nts = Probe.TestNts()->Report();
  EXPECT_EQ(nts.AuthFailures, 2);
  EXPECT_EQ(nts.AuthenticReplies, 4);
  EXPECT_EQ(Probe.ReplyQuality().Server.Stale, 0);
  EXPECT_EQ(Probe.ExactValues().StoredSlots(), 3);
}

// Sixteen replies lost in a row empty the cookie pool twice; each time a fresh key exchange
// (no earlier than its second of the run) lets the run go on, and every call is sent.
TEST_F(NtsRun, LostRepliesBringFreshKeyExchangesAndEveryCallIsSent) {
  const auto lost = [](int number) {
    return (number >= 1 && number <= 16) || (number > 16 && number % 10 == 0);
  };
  Serve([&lost](const TNtsRequest& request) {
    return lost(request.Number) ? TDatagrams{} : TDatagrams{AuthenticReply(request)};
  });
  Probe.Run("127.0.0.1", "127.0.0.1", 200);

  int lostCount = 0;
  for (int number = 0; number < 200; ++number) lostCount += lost(number);
  const TNtsLinkReport nts = Probe.TestNts()->Report();
  EXPECT_EQ(NtpRequests(), 200u);
  EXPECT_EQ(nts.NotSent, 0);
  EXPECT_EQ(nts.ReKeys, 2);
  EXPECT_EQ(nts.CookiesUsed, 200);
  EXPECT_EQ(nts.AuthenticReplies, 200 - lostCount);
  EXPECT_EQ(Probe.ReplyQuality().Server.Stale, lostCount);
  EXPECT_EQ(Probe.ReplyQuality().Server.NotSent, 0);
}

// A server that never answers: the run's key exchanges are used up, after which a call
// without a cookie is not sent, and counted so, never as a request without a reply.
TEST_F(NtsRun, OnceTheKeyExchangesAreUsedUpCallsWithoutACookieAreNotSent) {
  Serve([](const TNtsRequest&) { return TDatagrams{}; });
  Probe.Run("127.0.0.1", "127.0.0.1", 200);

  const int sent = MaxNtsKeyExchanges * static_cast<int>(nts::CookiePoolTarget);
  const TNtsLinkReport nts = Probe.TestNts()->Report();
  EXPECT_EQ(Server->KeyExchanges(), MaxNtsKeyExchanges);
  EXPECT_EQ(nts.ReKeys, MaxNtsKeyExchanges - 1);
  EXPECT_EQ(NtpRequests(), static_cast<std::size_t>(sent));
  EXPECT_EQ(nts.NotSent, 200 - sent);
  EXPECT_EQ(Probe.ReplyQuality().Server.NotSent, 200 - sent);
  EXPECT_EQ(Probe.ReplyQuality().Server.Stale, sent - 1);  // the warm-up's is not stored
}

}  // namespace
