#pragma once
// The NTS key exchange (RFC 8915 section 4) as a client: one TLS 1.3 connection to the
// server's NTS-KE port that gives the keys for both directions, the first cookies, where to
// send NTP, and facts about the server's certificate.
#include <string>
#include <vector>

#include "aead_siv_cmac.h"
#include "certificate_info.h"
#include "cookie_pool.h"
#include "host_resolver.h"
#include "ntp_definitions.h"
#include "nts_module_interface.h"

namespace nts {

inline constexpr int DefaultNtpPort = 123;

struct TNtsKeOptions {
  std::string Host;  // as typed: a host name, an IPv4 or an IPv6 address (also in brackets)
  int Port = NtsKeDefaultPort;
  std::string CaFile;                     // PEM; empty: trust the system's store
  int TimeoutMs = DefaultNtsKeTimeoutMs;  // for the whole exchange, connection included
  THostResolver Resolver = SystemResolver();
};

struct TNtsKeys {
  TAeadKey ClientToServer{};
  TAeadKey ServerToClient{};
};

struct TNtsKeResult {
  TNtsKeys Keys;
  std::uint16_t Aead = 0;
  std::vector<TCookie> Cookies;
  // Where NTP goes: the server's Server and Port records, else the host typed and port 123.
  std::string NtpHost;
  int NtpPort = DefaultNtpPort;
  double DurationMs = 0;  // from the TCP connection's start to the whole response
  TNtsCertificate Certificate;
};

// Runs one key exchange. Throws ENtsError, whose message names the server as "host:port" and
// the cause.
TNtsKeResult RunNtsKeyExchange(const TNtsKeOptions& options);

}  // namespace nts
