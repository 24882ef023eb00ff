// The key exchange against a scriptable NTS-KE server on loopback (real TCP and TLS 1.3): what
// a good exchange gives, and one clear cause for each way it fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "ke_client.h"
#include "ke_records.h"
#include "no_names_resolver.h"
#include "nts_error.h"
#include "nts_ke_responder.h"
#include "nts_test_certificates.h"

using namespace nts;

namespace {

using namespace std::chrono;

// One authority for the whole program: making keys is the slow part.
const TTestAuthority& Authority() {
  static const TTestAuthority authority;
  return authority;
}

struct TTrust {
  TTempFile CaFile{Authority().CertificatePem()};
};

TNtsKeOptions Options(const std::string& host, int port, const std::string& caFile) {
  TNtsKeOptions options;
  options.Host = host;
  options.Port = port;
  options.CaFile = caFile;
  options.Resolver = NoNamesResolver();
  return options;
}

TEST(NtsKeyExchange, GivesTheSessionsKeysCookiesAndCertificate) {
  const TTrust trust;
  TCertificatePlan plan;
  plan.CommonName = "ntp.test";
  plan.NotAfter = floor<seconds>(system_clock::now()) + days(30) + hours(1);
  TNtsKeResponder server("127.0.0.1", {.Certificate = Authority().Issue(plan),
                                       .Response = KeResponse(GoodKeRecords())});

  const TNtsKeResult result =
      RunNtsKeyExchange(Options("localhost", server.Port(), trust.CaFile.Path()));

  ASSERT_EQ(server.Requests().size(), 1u);
  const auto request = KeRequest();
  EXPECT_EQ(server.Requests()[0], std::vector(request.begin(), request.end()));
  // The keys the server's side of the same TLS session exports, both ways, and not the same.
  const TNtsKeys serverKeys = server.ExportedKeys()[0];
  EXPECT_EQ(result.Keys.ClientToServer, serverKeys.ClientToServer);
  EXPECT_EQ(result.Keys.ServerToClient, serverKeys.ServerToClient);
  EXPECT_NE(result.Keys.ClientToServer, result.Keys.ServerToClient);
  EXPECT_EQ(result.Aead, 15);
  ASSERT_EQ(result.Cookies.size(), 8u);
  EXPECT_EQ(result.Cookies[7].Size, 100u);
  EXPECT_EQ(result.Cookies[7].Bytes[0], 0xC7);
  // No Server or Port record: NTP goes to the host typed, port 123.
  EXPECT_EQ(result.NtpHost, "localhost");
  EXPECT_EQ(result.NtpPort, 123);
  EXPECT_GT(result.DurationMs, 0);
  EXPECT_EQ(result.Certificate.Subject, "CN=ntp.test");
  EXPECT_EQ(result.Certificate.Issuer, "CN=ntpprobe test CA");
  EXPECT_EQ(result.Certificate.NotAfter, plan.NotAfter);
  EXPECT_EQ(result.Certificate.DaysLeft, 30);
}

// The certificate names the address typed; NTP goes where the Server and Port records say.
TEST(NtsKeyExchange, AddressLiteralsAndTheServersNtpServerAndPort) {
  const TTrust trust;
  auto records = GoodKeRecords(2);
  records.insert(records.begin(),
                 {{true, RecordNtpServer, {'1', '2', '7', '.', '0', '.', '0', '.', '9'}},
                  {true, RecordNtpPort, {0x30, 0x39}}});
  for (const char* address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    TNtsKeResponder server(address,
                           {.Certificate = Authority().Issue({}), .Response = KeResponse(records)});
    const std::string typed = address == std::string("::1") ? "[::1]" : address;
    const TNtsKeResult result =
        RunNtsKeyExchange(Options(typed, server.Port(), trust.CaFile.Path()));
    EXPECT_EQ(result.Cookies.size(), 2u);
    EXPECT_EQ(result.NtpHost, "127.0.0.9");
    EXPECT_EQ(result.NtpPort, 12345);
  }
}

struct TFailure {
  const char* Name;
  std::function<TKeResponderPlan()> Plan;  // no plan: nothing listens on the port
  const char* Host;
  const char* Cause;
  int TimeoutMs = DefaultNtsKeTimeoutMs;
  enum { TestCa, OtherCa, SystemStore } Trust = TestCa;  // which certificates are trusted
};

TKeResponderPlan Serving(std::vector<std::uint8_t> response, TCertificatePlan certificate = {}) {
  return {.Certificate = Authority().Issue(certificate), .Response = std::move(response)};
}

TCertificatePlan ExpiredCertificate() {
  TCertificatePlan plan;
  plan.NotBefore = floor<seconds>(system_clock::now()) - days(90);
  plan.NotAfter = plan.NotBefore + days(60);
  return plan;
}

TCertificatePlan CertificateFor(std::vector<std::string> names,
                                std::vector<std::string> addresses) {
  TCertificatePlan plan;
  plan.DnsNames = std::move(names);
  plan.Addresses = std::move(addresses);
  return plan;
}

std::vector<std::uint8_t> ErrorResponse() {
  return KeResponse({{true, RecordError, {0, 1}}, {true, RecordEndOfMessage, {}}});
}

// The case's name in test output, not its bytes.
void PrintTo(const TFailure& row, std::ostream* out) {
  *out << row.Name;
}

class NtsKeyExchangeFailure : public testing::TestWithParam<TFailure> {};

TEST_P(NtsKeyExchangeFailure, ThrowsOneLineNamingTheServerAndTheCause) {
  const TFailure& row = GetParam();
  const TTrust trust;
  const TTestAuthority otherAuthority("another CA");
  const TTempFile otherCaFile(otherAuthority.CertificatePem());
  std::optional<TNtsKeResponder> server;
  int port = 0;
  if (row.Plan) {
    server.emplace("127.0.0.1", row.Plan());
    port = server->Port();
  } else {
    // A port that was free a moment ago, and nothing listens on it now.
    port = TNtsKeResponder("127.0.0.1", Serving({})).Port();
  }
  const std::string caFile = row.Trust == TFailure::TestCa    ? trust.CaFile.Path()
                             : row.Trust == TFailure::OtherCa ? otherCaFile.Path()
                                                              : "";
  TNtsKeOptions options = Options(row.Host, port, caFile);
  options.TimeoutMs = row.TimeoutMs;
  try {
    RunNtsKeyExchange(options);
    FAIL() << "no failure";
  } catch (const ENtsError& error) {
    const std::string server = std::string(row.Host) + ":" + std::to_string(port);
    EXPECT_EQ(error.Server(), server);
    EXPECT_EQ(error.Cause(), row.Cause);
    EXPECT_EQ(std::string(error.what()),
              "NTS key exchange with " + server + " failed: " + row.Cause);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NtsKeyExchangeFailure,
    testing::Values(
        TFailure{"ConnectionRefused", nullptr, "localhost", "connection refused"},
        TFailure{"CertificateExpired",
                 [] { return Serving(KeResponse(GoodKeRecords()), ExpiredCertificate()); },
                 "localhost", "certificate expired"},
        TFailure{"CertificateNotTrusted", [] { return Serving(KeResponse(GoodKeRecords())); },
                 "localhost", "certificate not trusted", DefaultNtsKeTimeoutMs, TFailure::OtherCa},
        // Without a CA file the system's store decides, and it does not hold the test's CA.
        TFailure{"NotInTheSystemStore", [] { return Serving(KeResponse(GoodKeRecords())); },
                 "localhost", "certificate not trusted", DefaultNtsKeTimeoutMs,
                 TFailure::SystemStore},
        TFailure{"CertificateForAnotherName",
                 [] {
                   return Serving(KeResponse(GoodKeRecords()),
                                  CertificateFor({"ntp.example.net"}, {"127.0.0.1"}));
                 },
                 "localhost", "certificate not valid for localhost"},
        TFailure{
            "AddressNotInTheCertificate",
            [] { return Serving(KeResponse(GoodKeRecords()), CertificateFor({"localhost"}, {})); },
            "127.0.0.1", "certificate not valid for 127.0.0.1"},
        TFailure{"NoAlpn",
                 [] {
                   TKeResponderPlan plan = Serving(KeResponse(GoodKeRecords()));
                   plan.AgreeAlpn = false;
                   return plan;
                 },
                 "localhost", "the server does not speak NTS-KE (ALPN ntske/1 not agreed)"},
        TFailure{"Tls12Only",
                 [] {
                   TKeResponderPlan plan = Serving(KeResponse(GoodKeRecords()));
                   plan.Tls12Only = true;
                   return plan;
                 },
                 "localhost", "the server sent the TLS alert \"Handshake failed\""},
        TFailure{"ErrorRecord", [] { return Serving(ErrorResponse()); }, "localhost",
                 "the server sent error 1 (bad request)"},
        TFailure{"NoCookies", [] { return Serving(KeResponse(GoodKeRecords(0))); }, "localhost",
                 "the server sent no cookies"},
        TFailure{"ClosedBeforeTheEnd",
                 [] {
                   std::vector<std::uint8_t> cut = KeResponse(GoodKeRecords());
                   cut.resize(cut.size() - 4);
                   return Serving(cut);
                 },
                 "localhost", "the server closed the connection before its response ended"},
        TFailure{"Silent",
                 [] {
                   TKeResponderPlan plan = Serving({});
                   plan.Silent = true;
                   return plan;
                 },
                 "localhost", "no answer before the time-out waiting for the response", 300},
        TFailure{"HostNotFound", [] { return Serving({}); }, "ntp.example.net", "host not found"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NtsKeyExchange, CaFileThatCannotBeReadOrHoldsNoCertificate) {
  TNtsKeResponder server("127.0.0.1", Serving(KeResponse(GoodKeRecords())));
  const TTempFile empty("no certificate here\n");
  for (const auto& [file, cause] :
       {std::pair<std::string, std::string>{"/nonexistent/ca.pem",
                                            "cannot read the CA file /nonexistent/ca.pem: "},
        {empty.Path(), "the CA file " + empty.Path() + " holds no certificate"}}) {
    try {
      RunNtsKeyExchange(Options("localhost", server.Port(), file));
      ADD_FAILURE() << "no failure for " << file;
    } catch (const ENtsError& error) {
      EXPECT_THAT(error.Cause(), testing::StartsWith(cause));
    }
  }
}

}  // namespace
