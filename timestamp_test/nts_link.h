#pragma once
// NTS on a server's link (RFC 8915): a key exchange at the start of a run, then every request
// of the link sealed and every reply opened. Only an authentic reply answers a request; any
// other datagram, of any size, is dropped like a stray one and counted, and the wait goes on.
// A kiss-o'-death NTSN is counted and answers nothing: the call keeps the reply it held, as when
// none came. A NAK, or a cookie pool that ran dry (replies lost), leads to a fresh key exchange
// before the next request, bounded: the run's key exchange number k begins no earlier than k
// seconds into the run (an early one waits), and a run makes at most MaxNtsKeyExchanges. Once
// they are used up, a request without a cookie is not sent. The NTS client itself lives in nts/;
// a build without it has no NTS links.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host_resolver.h"
#include "ntp_definitions.h"
#include "reply_receive.h"
#include "udp_client.h"

// Key exchanges in a run, the first included.
inline constexpr int MaxNtsKeyExchanges = 16;

struct TNtsLinkOptions {
  int KePort = NtsKeDefaultPort;
  std::string CaFile;  // PEM; empty: the system's trust store
  THostResolver Resolver = SystemResolver();
};

// What NTS did on a link in the last run, for the results.
struct TNtsLinkReport {
  bool KeyExchangeDone = false;    // the run's first key exchange succeeded
  std::string KeyExchangeFailure;  // why it failed, when it did ("connection refused")
  double KeyExchangeMs = 0;        // the run's first key exchange, connection included
  std::string NtpHost;             // where NTP went: the key exchange's Server and Port records
  int NtpPort = 0;
  int Aead = 0;
  int CookiesReceived = 0;  // in authentic replies, over all key exchanges of the run
  int CookiesUsed = 0;      // one per request sealed
  int ReKeys = 0;           // key exchanges after the first
  int AuthFailures = 0;     // datagrams dropped: not authentic or not for the request
  int NtsNaks = 0;
  int AuthenticReplies = 0;
  int NotSent = 0;  // requests without a cookie once the key exchanges were used up
  std::string CertificateSubject;
  std::string CertificateIssuer;
  std::string CertificateNotAfter;           // "YYYY-MM-DD HH:MM:SS UTC"
  std::int64_t CertificateNotAfterUnix = 0;  // the same, in seconds since 1970-01-01 UTC
  int CertificateDaysLeft = 0;
};

// Why this program cannot make NTS links (no NTS module, one of another interface version, or
// a build without NTS), empty when it can. The first call loads the module.
std::string NtsModuleProblem();

class TNtsLink {
 public:
  // Throws std::logic_error in a build without NTS.
  explicit TNtsLink(TNtsLinkOptions options);
  ~TNtsLink();
  TNtsLink(const TNtsLink&) = delete;
  TNtsLink& operator=(const TNtsLink&) = delete;

  // A run's start: a key exchange with host (as typed) and a fresh report. Throws
  // ENtsExchangeFailed, one line naming the server and the cause.
  void Start(const std::string& host);
  // Before a request: the fresh key exchange that a NAK or an empty cookie pool calls for,
  // when the run has one left (waiting for its second first). Transact does it too; a caller
  // that times its requests does it before reading the clock.
  void PrepareRequest();
  // Seals request, sends it through client (connected to the report's NtpHost and NtpPort) and
  // waits at most waitMs in all for its authentic reply, whose header goes to reply. Returns
  // the header's length, 0 when none came in time or the request was not sent for want of a
  // cookie (reply then keeps what it held; LastRequestSent tells which).
  int Transact(TUdpClient& client, const TNTPPacket& request, TPacketBuffer& reply, int waitMs);
  bool LastRequestSent() const { return LastSent; }

  TNtsLinkReport Report() const;

 private:
  struct TSessionState;
  void KeyExchange();

  TNtsLinkOptions Options;
  std::string Host;
  std::unique_ptr<TSessionState> Session;
  bool ReKeyDue = false;
  bool LastSent = false;
  std::chrono::steady_clock::time_point RunStart{};
  TNtsLinkReport Facts;  // all but the cookie counts, which sum the run's sessions
  int SpentCookiesReceived = 0;
  int SpentCookiesUsed = 0;
};
