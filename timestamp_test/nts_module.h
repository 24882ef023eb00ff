#pragma once
// The NTS client as a run's links use it: a key exchange and the session it gives, through the
// NTS module, which is loaded at the first use only (so a run without NTS loads no TLS
// library). A program that links the NTS client itself uses it in process. Without the module,
// or with one of another interface version, NTS fails with one line that says so
// (NtsModuleProblem in nts_link.h).
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "host_resolver.h"
#include "ntp_definitions.h"
#include "nts_module_interface.h"

using nts::DefaultNtsKeTimeoutMs;
using nts::NtsDatagramCapacity;
using nts::TNtsReplyCheck;
using TNtsDatagram = std::array<std::uint8_t, NtsDatagramCapacity>;

struct TNtsExchangeRequest {
  std::string Host;  // as typed
  int Port = 0;
  std::string CaFile;  // PEM; empty: the system's trust store
  int TimeoutMs = DefaultNtsKeTimeoutMs;
  THostResolver Resolver;
};

struct TNtsExchangeFacts {
  double DurationMs = 0;
  std::string NtpHost;
  int NtpPort = 0;
  int Aead = 0;
  std::string CertificateSubject;
  std::string CertificateIssuer;
  std::chrono::sys_seconds CertificateNotAfter{};
  int CertificateDaysLeft = 0;
};

struct TNtsClientCounts {
  int Cookies = 0;  // in the pool now
  int CookiesSpent = 0;
  int CookiesReceived = 0;
};

// A key exchange that failed: what() names the server and the cause, Cause() is the cause alone.
class ENtsExchangeFailed : public std::runtime_error {
 public:
  ENtsExchangeFailed(const std::string& line, std::string cause)
      : std::runtime_error(line), CauseText(std::move(cause)) {}
  const std::string& Cause() const { return CauseText; }

 private:
  std::string CauseText;
};

class TNtsClientSession {
 public:
  // Runs a key exchange; throws ENtsExchangeFailed when it fails, or NtsModuleProblem when there is
  // no module to run it.
  explicit TNtsClientSession(const TNtsExchangeRequest& request);
  ~TNtsClientSession();
  TNtsClientSession(const TNtsClientSession&) = delete;
  TNtsClientSession& operator=(const TNtsClientSession&) = delete;

  TNtsExchangeFacts Exchange() const;
  TNtsClientCounts Counts() const;
  // Writes the request for header into datagram and returns its size; throws
  // std::runtime_error when the pool is empty.
  std::size_t SealRequest(const TNTPPacket& header, TNtsDatagram& datagram);
  // Checks a datagram; header receives its first 48 bytes when Authentic or NtsNak.
  TNtsReplyCheck OpenReply(std::span<const std::uint8_t> datagram, TNTPPacket& header);

 private:
  const nts::TNtsModuleFunctions& Functions;
  nts::TNtsModuleSession* Session;
};
