#include "tls_session.h"

#include <gnutls/x509.h>

#include <string_view>

#include "ip_address.h"
#include "nts_error.h"

namespace nts {

namespace {

constexpr std::string_view Alpn = "ntske/1";
// TLS 1.3 and nothing older (RFC 8915 section 3).
constexpr const char* Priorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3";

std::string GnutlsText(int result) {
  return gnutls_strerror(result);
}

std::string AlertText(gnutls_session_t session) {
  const char* name = gnutls_alert_get_name(gnutls_alert_get(session));
  return std::string("the server sent the TLS alert \"") + (name ? name : "unknown") + "\"";
}

// Each problem that the verification found, joined.
std::string CertificateProblems(unsigned status, const std::string& name) {
  struct TProblem {
    unsigned Flag;
    std::string Text;
  };
  const TProblem problems[] = {
      {GNUTLS_CERT_SIGNER_NOT_FOUND, "certificate not trusted"},
      {GNUTLS_CERT_EXPIRED, "certificate expired"},
      {GNUTLS_CERT_NOT_ACTIVATED, "certificate not yet valid"},
      {GNUTLS_CERT_UNEXPECTED_OWNER, "certificate not valid for " + name},
      {GNUTLS_CERT_REVOKED, "certificate revoked"},
      {GNUTLS_CERT_SIGNATURE_FAILURE, "certificate signature does not verify"},
      {GNUTLS_CERT_INSECURE_ALGORITHM, "certificate signed with an insecure algorithm"},
      {GNUTLS_CERT_SIGNER_NOT_CA, "certificate signed by a certificate that is no CA"},
  };
  std::string text;
  for (const TProblem& problem : problems) {
    if ((status & problem.Flag) == 0) continue;
    text += (text.empty() ? "" : ", ") + problem.Text;
  }
  return text.empty()
             ? "certificate not accepted (verification status " + std::to_string(status) + ")"
             : text;
}

}  // namespace

TTlsClient::TTlsClient(int socket, const std::string& verifyName, const std::string& caFile)
    : Socket(socket),
      VerifyName(verifyName),
      Credentials(nullptr, &gnutls_certificate_free_credentials),
      Session(nullptr, &gnutls_deinit) {
  gnutls_certificate_credentials_t credentials = nullptr;
  if (gnutls_certificate_allocate_credentials(&credentials) < 0) {
    throw ENtsKeFailure("out of memory for TLS");
  }
  Credentials.reset(credentials);
  if (caFile.empty()) {
    const int loaded = gnutls_certificate_set_x509_system_trust(credentials);
    if (loaded < 0) {
      throw ENtsKeFailure("cannot load the system's trusted certificates: " + GnutlsText(loaded));
    }
  } else {
    const int loaded =
        gnutls_certificate_set_x509_trust_file(credentials, caFile.c_str(), GNUTLS_X509_FMT_PEM);
    if (loaded < 0) {
      throw ENtsKeFailure("cannot read the CA file " + caFile + ": " + GnutlsText(loaded));
    }
    if (loaded == 0) throw ENtsKeFailure("the CA file " + caFile + " holds no certificate");
  }

  gnutls_session_t session = nullptr;
  if (gnutls_init(&session,
                  GNUTLS_CLIENT | GNUTLS_NONBLOCK | GNUTLS_NO_TICKETS | GNUTLS_NO_SIGNAL) < 0) {
    throw ENtsKeFailure("out of memory for TLS");
  }
  Session.reset(session);
  const gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(Alpn.data())),
                            static_cast<unsigned>(Alpn.size())};
  int result = gnutls_priority_set_direct(session, Priorities, nullptr);
  if (result >= 0) result = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
  // SNI carries host names only (RFC 6066); an address literal is checked against the
  // certificate's IP address SAN.
  if (result >= 0 && !ParseAddressLiteral(verifyName)) {
    result = gnutls_server_name_set(session, GNUTLS_NAME_DNS, verifyName.data(), verifyName.size());
  }
  if (result >= 0) result = gnutls_alpn_set_protocols(session, &alpn, 1, 0);
  if (result < 0) throw ENtsKeFailure("cannot set up TLS: " + GnutlsText(result));
  gnutls_session_set_verify_cert(session, VerifyName.c_str(), 0);
  gnutls_transport_set_int(session, socket);
}

template <typename TCall>
int TTlsClient::Retry(TCall call, const char* doing, TDeadline deadline) {
  while (true) {
    const int result = call();
    if (result >= 0 || gnutls_error_is_fatal(result)) return result;
    const bool wait = result == GNUTLS_E_AGAIN || result == GNUTLS_E_INTERRUPTED;
    const bool writing = gnutls_record_get_direction(Session.get()) == 1;
    if ((wait && !WaitForSocket(Socket, writing, deadline)) ||
        std::chrono::steady_clock::now() >= deadline) {
      throw ENtsKeFailure(std::string("no answer before the time-out ") + doing);
    }
  }
}

void TTlsClient::Handshake(TDeadline deadline) {
  gnutls_session_t session = Session.get();
  const int result =
      Retry([&] { return gnutls_handshake(session); }, "in the TLS handshake", deadline);
  switch (result) {
    case GNUTLS_E_SUCCESS:
      break;
    case GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR:
      throw ENtsKeFailure(
          CertificateProblems(gnutls_session_get_verify_cert_status(session), VerifyName));
    case GNUTLS_E_FATAL_ALERT_RECEIVED:
      throw ENtsKeFailure(AlertText(session));
    case GNUTLS_E_UNSUPPORTED_VERSION_PACKET:
      throw ENtsKeFailure("the server does not speak TLS 1.3");
    case GNUTLS_E_PREMATURE_TERMINATION:
    case GNUTLS_E_PULL_ERROR:
    case GNUTLS_E_UNEXPECTED_PACKET_LENGTH:
      throw ENtsKeFailure("the server closed the connection in the TLS handshake");
    default:
      throw ENtsKeFailure("TLS handshake failed: " + GnutlsText(result));
  }
  gnutls_datum_t chosen{};
  if (gnutls_alpn_get_selected_protocol(session, &chosen) < 0 ||
      std::string_view(reinterpret_cast<const char*>(chosen.data), chosen.size) != Alpn) {
    throw ENtsKeFailure("the server does not speak NTS-KE (ALPN ntske/1 not agreed)");
  }
}

void TTlsClient::Send(std::span<const std::uint8_t> bytes, TDeadline deadline) {
  gnutls_session_t session = Session.get();
  while (!bytes.empty()) {
    const auto result = Retry(
        [&] { return static_cast<int>(gnutls_record_send(session, bytes.data(), bytes.size())); },
        "sending the request", deadline);
    if (result < 0) throw ENtsKeFailure("cannot send the request: " + GnutlsText(result));
    bytes = bytes.subspan(static_cast<std::size_t>(result));
  }
}

std::size_t TTlsClient::Receive(std::span<std::uint8_t> buffer, TDeadline deadline) {
  gnutls_session_t session = Session.get();
  const int result = Retry(
      [&] { return static_cast<int>(gnutls_record_recv(session, buffer.data(), buffer.size())); },
      "waiting for the response", deadline);
  if (result >= 0) return static_cast<std::size_t>(result);
  // A server may close the connection without TLS's close_notify.
  if (result == GNUTLS_E_PREMATURE_TERMINATION) return 0;
  if (result == GNUTLS_E_FATAL_ALERT_RECEIVED) throw ENtsKeFailure(AlertText(session));
  throw ENtsKeFailure("cannot read the response: " + GnutlsText(result));
}

void TTlsClient::ExportKey(const std::string& label, std::span<const std::uint8_t> context,
                           std::span<std::uint8_t> key) const {
  const int result = gnutls_prf_rfc5705(Session.get(), label.size(), label.data(), context.size(),
                                        reinterpret_cast<const char*>(context.data()), key.size(),
                                        reinterpret_cast<char*>(key.data()));
  if (result < 0) throw ENtsKeFailure("cannot export the keys: " + GnutlsText(result));
}

TNtsCertificate TTlsClient::PeerCertificate(std::chrono::system_clock::time_point now) const {
  unsigned count = 0;
  const gnutls_datum_t* chain = gnutls_certificate_get_peers(Session.get(), &count);
  if (chain == nullptr || count == 0) throw ENtsKeFailure("the server sent no certificate");
  return ReadCertificate({chain[0].data, chain[0].size}, now);
}

void TTlsClient::Close() {
  gnutls_bye(Session.get(), GNUTLS_SHUT_WR);
}

}  // namespace nts
