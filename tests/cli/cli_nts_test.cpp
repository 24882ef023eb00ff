// The real ntpprobe-cli with --nts against a whole NTS server on loopback (key exchange on
// 127.0.0.1, NTP on 127.0.0.2, named by the key exchange): lost replies do not end NTS, and
// every line names where NTP really went.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "ntp_responder.h"
#include "nts_loopback_server.h"

namespace {

const TTestAuthority& Authority() {
  static const TTestAuthority authority;
  return authority;
}

using TDatagrams = std::vector<std::vector<std::uint8_t>>;

class CliNts : public ::testing::Test {
 protected:
  std::vector<std::string> Args(const char* command, int kePort, int calls) {
    return {command,         "127.0.0.1:" + std::to_string(Reference.Port()),
            "127.0.0.1",     "--nts",
            "--nts-ke-port", std::to_string(kePort),
            "--nts-ca",      CaFile.Path(),
            "--calls",       std::to_string(calls)};
  }

  TTempFile CaFile{Authority().CertificatePem()};
  TNtpResponder Reference{"127.0.0.1"};
};

// Sixteen replies lost in a row, then every tenth: every call is sent, the counts add up, and
// check judges what it saw: no more than a sixth of the replies lost.
TEST_F(CliNts, CheckSendsEveryCallThroughBurstsOfLostRepliesAndIsNotCritical) {
  const auto lost = [](int number) {
    return (number >= 1 && number <= 16) || (number > 16 && number % 10 == 0);
  };
  TNtsLoopbackServer server(Authority().Issue({}), "127.0.0.2", [&lost](const TNtsRequest& r) {
    return lost(r.Number) ? TDatagrams{} : TDatagrams{AuthenticReply(r)};
  });
  const TCliOutcome outcome = RunCliProcess(Args("check", server.KePort(), 200));

  EXPECT_EQ(outcome.ExitCode, 0) << outcome.Out;
  const std::string where = "127.0.0.1 (NTP at 127.0.0.2:" + std::to_string(server.NtpPort()) + ")";
  EXPECT_EQ(outcome.Out.rfind("NTPPROBE OK - test server " + where + ": ", 0), 0) << outcome.Out;
  EXPECT_NE(outcome.Out.find(", stale 34, "), std::string::npos) << outcome.Out;
  EXPECT_NE(outcome.Out.find("166 authenticated replies"), std::string::npos) << outcome.Out;
  EXPECT_NE(outcome.Out.find(" not_sent=0;;;0;"), std::string::npos) << outcome.Out;
  EXPECT_EQ(server.KeyExchanges(), 3);
  EXPECT_EQ(server.NtpServer().RequestCount(), 200u + 1u);  // and the version query
}

// The version line names the address asked; the JSON counts the calls not sent.
TEST_F(CliNts, RunNamesWhereNtpWentAndCountsCallsNotSent) {
  TNtsLoopbackServer server(Authority().Issue({}), "127.0.0.2", AlwaysAuthentic());
  std::vector<std::string> args = Args("run", server.KePort(), 20);
  args.push_back("--quiet");
  const TCliOutcome plain = RunCliProcess(args);
  ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
  const std::string where = "127.0.0.1 (NTP at 127.0.0.2:" + std::to_string(server.NtpPort()) + ")";
  EXPECT_NE(plain.Out.find("Test server " + where + " version: ntp test responder\n"),
            std::string::npos)
      << plain.Out;
  EXPECT_NE(plain.Out.find(", re-keys 0, not sent 0\n"), std::string::npos) << plain.Out;

  args.push_back("--json");
  const TCliOutcome json = RunCliProcess(args);
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const nlohmann::json nts = nlohmann::json::parse(json.Out)["server"]["nts"];
  EXPECT_EQ(nts["not_sent"], 0);
  EXPECT_EQ(nts["authentic_replies"], 20);
}

// NTP sent to a port where nothing listens: the error names the address, after the host typed.
TEST_F(CliNts, AnErrorNamesTheAddressTheKeyExchangeSentNtpTo) {
  const std::uint16_t closed = ClosedUdpPort("127.0.0.2");
  TNtsKeResponder ke("127.0.0.1", {.Certificate = Authority().Issue({}),
                                   .Response = KeResponse(KeRecordsNaming("127.0.0.2", closed))});
  const std::string line = "test server 127.0.0.1 (NTP at 127.0.0.2:" + std::to_string(closed) +
                           "): Socket Error # 10054 Connection reset by peer.";
  const TCliOutcome run = RunCliProcess(Args("run", ke.Port(), 10));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "ntpprobe-cli: " + line + "\n");
  const TCliOutcome check = RunCliProcess(Args("check", ke.Port(), 10));
  EXPECT_EQ(check.ExitCode, 2);
  EXPECT_EQ(check.Out, "NTPPROBE CRITICAL - " + line + "\n");
}

}  // namespace
