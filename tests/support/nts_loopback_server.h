#pragma once
// A whole NTS server on loopback for tests: the scriptable key exchange (TNtsKeResponder), whose
// Server and Port records send NTP to a TNtpResponder on the address given, which answers
// sealed requests with the keys of the latest key exchange as the test's script says.
//
//   TNtsLoopbackServer server(authority.Issue({}), "127.0.0.2", [](const TNtsRequest& r) {
//     return r.Number == 3 ? NoAnswer() : Answer({AuthenticReply(r)});
//   });
//   ... KePort(), CaFile with authority.CertificatePem() ...
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ke_client.h"
#include "ntp_responder.h"
#include "nts_ke_responder.h"
#include "nts_test_certificates.h"

// One NTP request as the script sees it: its number (from 0, over the server's life), its bytes
// and the keys of the latest key exchange.
struct TNtsRequest {
  int Number;
  const std::vector<std::uint8_t>& Bytes;
  const nts::TNtsKeys& Keys;
};

using TNtsScript = std::function<std::vector<std::vector<std::uint8_t>>(const TNtsRequest&)>;

// A good key exchange response whose Server and Port records send NTP to address:port.
std::vector<TKeRecordPlan> KeRecordsNaming(const std::string& address, int port);

// The reply a server sends: authentic, with a cookie for the one spent and one for each
// placeholder.
std::vector<std::uint8_t> AuthenticReply(const TNtsRequest& request);
// A script that answers every request authentically.
TNtsScript AlwaysAuthentic();

class TNtsLoopbackServer {
 public:
  // The key exchange on 127.0.0.1; NTP on ntpAddress, named by the key exchange's Server record
  // and, always, its Port record.
  TNtsLoopbackServer(const TTestCertificate& certificate, const std::string& ntpAddress,
                     TNtsScript script);
  // The NTP side stops first: its script reads the key exchange's keys.
  ~TNtsLoopbackServer() { Ntp.reset(); }
  TNtsLoopbackServer(const TNtsLoopbackServer&) = delete;
  TNtsLoopbackServer& operator=(const TNtsLoopbackServer&) = delete;

  int KePort() const { return Ke.Port(); }
  int NtpPort() const { return Ntp->Port(); }
  TNtpResponder& NtpServer() { return *Ntp; }
  int KeyExchanges() const { return static_cast<int>(Ke.Requests().size()); }

 private:
  std::unique_ptr<TNtpResponder> Ntp;
  TNtsKeResponder Ke;
};
