#include "nts_ke_responder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "ke_records.h"
#include "socket_address.h"

using namespace nts;

namespace {

std::runtime_error Failure(const std::string& what, int result) {
  return std::runtime_error("TNtsKeResponder: " + what + ": " + gnutls_strerror(result));
}

gnutls_datum_t Datum(const std::string& text) {
  return {reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
          static_cast<unsigned>(text.size())};
}

TAeadKey Export(gnutls_session_t session, std::uint8_t direction) {
  // RFC 8915 section 5.1: NTPv4 (0x0000), AEAD_AES_SIV_CMAC_256 (0x000F), direction.
  const std::array<char, 5> context{0, 0, 0, 15, static_cast<char>(direction)};
  const std::string label = "EXPORTER-network-time-security";
  TAeadKey key{};
  gnutls_prf_rfc5705(session, label.size(), label.data(), context.size(), context.data(),
                     key.size(), reinterpret_cast<char*>(key.data()));
  return key;
}

}  // namespace

std::vector<std::uint8_t> KeResponse(const std::vector<TKeRecordPlan>& records) {
  std::vector<std::uint8_t> bytes;
  for (const TKeRecordPlan& record : records) {
    const std::uint16_t type = record.Type | (record.Critical ? 0x8000 : 0);
    const auto size = static_cast<std::uint16_t>(record.Body.size());
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
                  static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
    bytes.insert(bytes.end(), record.Body.begin(), record.Body.end());
  }
  return bytes;
}

std::vector<TKeRecordPlan> GoodKeRecords(int cookies) {
  std::vector<TKeRecordPlan> records{{true, RecordNextProtocol, {0, 0}},
                                     {true, RecordAeadAlgorithm, {0, 15}}};
  for (int i = 0; i < cookies; ++i) {
    records.push_back({false, RecordNewCookie,
                       std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(0xC0 + i))});
  }
  records.push_back({true, RecordEndOfMessage, {}});
  return records;
}

TNtsKeResponder::TNtsKeResponder(const std::string& address, TKeResponderPlan plan)
    : Plan(std::move(plan)) {
  int result = gnutls_certificate_allocate_credentials(&Credentials);
  if (result < 0) throw Failure("credentials", result);
  const gnutls_datum_t certificate = Datum(Plan.Certificate.CertificatePem);
  const gnutls_datum_t key = Datum(Plan.Certificate.KeyPem);
  result =
      gnutls_certificate_set_x509_key_mem(Credentials, &certificate, &key, GNUTLS_X509_FMT_PEM);
  if (result < 0) throw Failure("certificate", result);

  const auto literal = ParseAddressLiteral(address);
  if (!literal) throw std::invalid_argument("TNtsKeResponder: not an address: " + address);
  const TSocketAddress local = ToSocketAddress(*literal, 0);
  Listener = ::socket(local.Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  TSocketAddress bound = local;
  if (Listener < 0 || ::bind(Listener, local.Get(), local.Size) != 0 ||
      ::listen(Listener, 8) != 0 || ::getsockname(Listener, bound.Get(), &bound.Size) != 0 ||
      ::pipe2(WakePipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("TNtsKeResponder: cannot listen on " + address);
  }
  PortNumber = PortOf(bound);
  Thread = std::thread([this] { Serve(); });
}

TNtsKeResponder::~TNtsKeResponder() {
  const char stop = 'x';
  if (::write(WakePipe[1], &stop, 1) != 1) {
    // The thread then ends with the process; nothing better to do in a destructor.
  }
  if (Thread.joinable()) Thread.join();
  for (int descriptor : {Listener, WakePipe[0], WakePipe[1]}) {
    if (descriptor >= 0) ::close(descriptor);
  }
  gnutls_certificate_free_credentials(Credentials);
}

std::vector<std::vector<std::uint8_t>> TNtsKeResponder::Requests() const {
  const std::lock_guard guard(Lock);
  return Received;
}

std::vector<TNtsKeys> TNtsKeResponder::ExportedKeys() const {
  const std::lock_guard guard(Lock);
  return Keys;
}

void TNtsKeResponder::Serve() {
  while (true) {
    pollfd waits[2] = {{Listener, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) return;
    const int connection = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void TNtsKeResponder::Answer(int connection) {
  gnutls_session_t session = nullptr;
  if (gnutls_init(&session, GNUTLS_SERVER | GNUTLS_NO_TICKETS | GNUTLS_NO_SIGNAL) < 0) return;
  const char* priorities = Plan.Tls12Only ? "NORMAL:-VERS-ALL:+VERS-TLS1.2" : "NORMAL";
  gnutls_priority_set_direct(session, priorities, nullptr);
  gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, Credentials);
  if (Plan.AgreeAlpn) {
    static const std::string ntske = "ntske/1";
    const gnutls_datum_t alpn = Datum(ntske);
    gnutls_alpn_set_protocols(session, &alpn, 1, 0);
  }
  gnutls_transport_set_int(session, connection);
  // A client that never comes back must not hold the thread for ever.
  gnutls_handshake_set_timeout(session, 10'000);
  gnutls_record_set_timeout(session, 10'000);

  int result;
  do {
    result = gnutls_handshake(session);
  } while (result < 0 && !gnutls_error_is_fatal(result));
  if (result < 0) gnutls_alert_send_appropriate(session, result);
  std::vector<std::uint8_t> request;
  while (result >= 0 && KeMessageSize(request) == 0) {
    std::array<std::uint8_t, 1024> chunk;
    const auto got = gnutls_record_recv(session, chunk.data(), chunk.size());
    if (got <= 0) break;
    request.insert(request.end(), chunk.begin(), chunk.begin() + got);
  }
  if (result >= 0) {
    const std::lock_guard guard(Lock);
    Received.push_back(request);
    Keys.push_back({Export(session, 0), Export(session, 1)});
  }
  if (result >= 0 && Plan.Silent) {
    // Until the client gives up and closes.
    std::array<std::uint8_t, 64> ignored;
    while (gnutls_record_recv(session, ignored.data(), ignored.size()) > 0) {
    }
  } else if (result >= 0) {
    gnutls_record_send(session, Plan.Response.data(), Plan.Response.size());
    gnutls_bye(session, GNUTLS_SHUT_WR);
  }
  gnutls_deinit(session);
}
