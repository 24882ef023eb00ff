#pragma once
// A scriptable NTS-KE server for tests: a TLS server on a loopback address, served by its own
// thread, that takes one connection after another, reads each request up to its End of
// Message record and answers with the bytes the test gives. It records each request and the
// keys that its side of the session exports.
//
//   TNtsKeResponder server("127.0.0.1", {.Certificate = authority.Issue({}),
//                                        .Response = KeResponse({...})});
//   ... options.Port = server.Port() ...
//   server.Requests()[0], server.ExportedKeys()[0] ...
#include <gnutls/gnutls.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ke_client.h"
#include "nts_test_certificates.h"

struct TKeResponderPlan {
  TTestCertificate Certificate{};
  bool AgreeAlpn = true;                 // agree to "ntske/1"; else agree to no protocol
  bool Tls12Only = false;                // refuse TLS 1.3
  bool Silent = false;                   // after the handshake, read the request and say nothing
  std::vector<std::uint8_t> Response{};  // sent after the request; then the server closes
};

// Records as a server sends them: critical bit, type, body.
struct TKeRecordPlan {
  bool Critical = true;
  std::uint16_t Type = 0;
  std::vector<std::uint8_t> Body;
};
std::vector<std::uint8_t> KeResponse(const std::vector<TKeRecordPlan>& records);
// What chronyd sends: Next Protocol NTPv4, AEAD 15, cookies of 100 bytes, End of Message.
std::vector<TKeRecordPlan> GoodKeRecords(int cookies = 8);

class TNtsKeResponder {
 public:
  TNtsKeResponder(const std::string& address, TKeResponderPlan plan);
  ~TNtsKeResponder();
  TNtsKeResponder(const TNtsKeResponder&) = delete;
  TNtsKeResponder& operator=(const TNtsKeResponder&) = delete;

  int Port() const { return PortNumber; }
  std::vector<std::vector<std::uint8_t>> Requests() const;
  std::vector<nts::TNtsKeys> ExportedKeys() const;

 private:
  void Serve();
  void Answer(int connection);

  TKeResponderPlan Plan;
  int Listener = -1;
  int WakePipe[2] = {-1, -1};
  int PortNumber = 0;
  gnutls_certificate_credentials_t Credentials = nullptr;
  mutable std::mutex Lock;
  std::vector<std::vector<std::uint8_t>> Received;
  std::vector<nts::TNtsKeys> Keys;
  std::thread Thread;
};
