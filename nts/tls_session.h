#pragma once
// The TLS side of an NTS key exchange, over GnuTLS: TLS 1.3 only, ALPN "ntske/1", the
// server's certificate verified against the name typed (its IP address SAN for an address
// literal) with trust from the system's store or one PEM file. Every wait ends at one
// deadline; GnuTLS's non-fatal results (try again, interrupted) are retried until then.
#include <gnutls/gnutls.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "certificate_info.h"
#include "tcp_connect.h"

namespace nts {

class TTlsClient {
 public:
  // verifyName: a host name (also sent as SNI) or an address literal without brackets.
  // caFile: a PEM file of trusted certificates; empty for the system's store.
  TTlsClient(int socket, const std::string& verifyName, const std::string& caFile);
  TTlsClient(const TTlsClient&) = delete;
  TTlsClient& operator=(const TTlsClient&) = delete;

  // Each throws ENtsKeFailure with the cause: a TLS alert by name, a certificate that has
  // expired, is not trusted or names another host, no "ntske/1", the time-out.
  void Handshake(TDeadline deadline);
  void Send(std::span<const std::uint8_t> bytes, TDeadline deadline);
  // Reads what has arrived into buffer, waiting for something; 0 at the end of the stream.
  std::size_t Receive(std::span<std::uint8_t> buffer, TDeadline deadline);
  // The RFC 5705 exporter of this session.
  void ExportKey(const std::string& label, std::span<const std::uint8_t> context,
                 std::span<std::uint8_t> key) const;
  TNtsCertificate PeerCertificate(std::chrono::system_clock::time_point now) const;
  // Sends close_notify, without waiting for the server's.
  void Close();

 private:
  // Runs a GnuTLS call until it gives something other than a non-fatal result.
  template <typename TCall>
  int Retry(TCall call, const char* doing, TDeadline deadline);

  int Socket;
  std::string VerifyName;
  // In this order, so that the session goes before the credentials it uses.
  std::unique_ptr<gnutls_certificate_credentials_st, decltype(&gnutls_certificate_free_credentials)>
      Credentials;
  std::unique_ptr<gnutls_session_int, decltype(&gnutls_deinit)> Session;
};

}  // namespace nts
