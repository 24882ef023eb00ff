#pragma once
// NTS on a server's link (RFC 8915): a key exchange at the start of a run, then every request
// of the link sealed and every reply opened. Only an authentic reply answers a request; any
// other datagram is dropped like a stray one and counted, and the wait goes on. A kiss-o'-death
// NTSN is the call's reply and leads to a fresh key exchange before the next request, once per
// run at most (as does a pool that ran dry). The NTS client itself lives in nts/; a build without
// it has no NTS links.
#include <memory>
#include <string>

#include "host_resolver.h"
#include "ntp_definitions.h"
#include "reply_receive.h"
#include "udp_client.h"

struct TNtsLinkOptions {
  int KePort = NtsKeDefaultPort;
  std::string CaFile;  // PEM; empty: the system's trust store
  THostResolver Resolver = SystemResolver();
};

// What NTS did on a link in the last run, for the results.
struct TNtsLinkReport {
  double KeyExchangeMs = 0;  // the run's first key exchange, connection included
  std::string NtpHost;       // where NTP went: the key exchange's Server and Port records
  int NtpPort = 0;
  int Aead = 0;
  int CookiesReceived = 0;  // in authentic replies, over all key exchanges of the run
  int CookiesUsed = 0;      // one per request sealed
  int ReKeys = 0;           // key exchanges after the first
  int AuthFailures = 0;     // datagrams dropped: not authentic or not for the request
  int NtsNaks = 0;
  int AuthenticReplies = 0;
  std::string CertificateSubject;
  std::string CertificateIssuer;
  std::string CertificateNotAfter;  // "YYYY-MM-DD HH:MM:SS UTC"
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

  // A run's start: a key exchange with host (as typed) and a fresh report. Throws ENtsError,
  // one line naming the server and the cause.
  void Start(const std::string& host);
  // Seals request, sends it through client (connected to the report's NtpHost and NtpPort) and
  // waits at most waitMs in all for its authentic reply, whose header goes to reply. Returns
  // the header's length, 0 when none came in time (reply then keeps what it held).
  int Transact(TUdpClient& client, const TNTPPacket& request, TPacketBuffer& reply, int waitMs);

  TNtsLinkReport Report() const;

 private:
  struct TSessionState;
  void KeyExchange();

  TNtsLinkOptions Options;
  std::string Host;
  std::unique_ptr<TSessionState> Session;
  bool ReKeyDue = false;
  TNtsLinkReport Facts;  // all but the cookie counts, which sum the run's sessions
  int SpentCookiesReceived = 0;
  int SpentCookiesUsed = 0;
};
