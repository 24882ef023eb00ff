#pragma once
// The plain C interface of the NTS module, which ntpprobe-cli loads at run time only for a run
// with NTS, so that a plain start loads no TLS library: a key exchange that gives a session,
// then requests sealed and replies opened by that session. Nothing but plain data crosses it,
// and no exception: a failure comes back as a line of text. The interface carries a version,
// and the program uses no module of another version.
#include <cstddef>
#include <cstdint>

namespace nts {

// How a reply datagram was judged.
enum class TNtsReplyCheck : int {
  Authentic,          // the header is the server's, for the last request; cookies taken
  NtsNak,             // a kiss-o'-death NTSN for the last request: the cookies are no good
  NotForThisRequest,  // no Unique Identifier, another one, or that request was answered
  Unauthentic,        // no authenticator, or it does not verify with the server's key
  Malformed,          // not NTPv4 extension fields that add up
};

// A key exchange's time limit, connection included.
inline constexpr int DefaultNtsKeTimeoutMs = 5000;

// Room for any request a session seals and any reply it takes; with ~100-byte cookies both
// stay under 1 KiB.
inline constexpr std::size_t NtsDatagramCapacity = 2048;

extern "C" {

// Looks host up for one family (0: IPv4, 1: IPv6). Returns 1 with its address (16 bytes,
// network order; IPv4 in the first 4) and IPv6 zone, or 0 when the name has none.
using TNtsResolve = int (*)(const void* context, const char* host, int family,
                            std::uint8_t* address, std::uint32_t* scopeId);

struct TNtsKeRequest {
  const char* Host;    // as typed
  int Port;            // of the key exchange
  const char* CaFile;  // PEM; empty: the system's trust store
  int TimeoutMs;       // for the whole exchange, connection included
  TNtsResolve Resolve;
  const void* ResolveContext;
};

// What a key exchange found; its texts live as long as the session.
struct TNtsKeFacts {
  double DurationMs;
  const char* NtpHost;  // where NTP goes
  int NtpPort;
  int Aead;
  const char* CertificateSubject;
  const char* CertificateIssuer;
  std::int64_t CertificateNotAfter;  // seconds since 1970-01-01 00:00 UTC
  int CertificateDaysLeft;
};

struct TNtsSessionTally {
  int Cookies;          // in the pool now
  int CookiesSpent;     // one per request sealed
  int CookiesReceived;  // in authentic replies, kept or not
};

struct TNtsModuleSession;

struct TNtsModuleFunctions {
  // Runs a key exchange: a new session, or nullptr, one line (naming the server and the cause)
  // in error and the cause alone in cause, each at most its size with the terminating zero.
  TNtsModuleSession* (*KeyExchange)(const TNtsKeRequest* request, char* error,
                                    std::size_t errorSize, char* cause, std::size_t causeSize);
  void (*Facts)(const TNtsModuleSession* session, TNtsKeFacts* facts);
  void (*Tally)(const TNtsModuleSession* session, TNtsSessionTally* tally);
  // Seals the 48-byte header into datagram (capacity bytes, at least NtsDatagramCapacity) and
  // returns its size; 0 with the reason in error when it cannot (an empty pool).
  std::size_t (*SealRequest)(TNtsModuleSession* session, const std::uint8_t* header,
                             std::uint8_t* datagram, std::size_t capacity, char* error,
                             std::size_t errorSize);
  // Judges a reply datagram (a TNtsReplyCheck); header receives its first 48 bytes when it is
  // Authentic or NtsNak.
  int (*OpenReply)(TNtsModuleSession* session, const std::uint8_t* datagram, std::size_t size,
                   std::uint8_t* header);
  void (*Close)(TNtsModuleSession* session);
};

using TNtsModuleVersion = int (*)();
using TNtsModuleEntry = const TNtsModuleFunctions* (*)();
}

// Raised with every change of the interface above.
inline constexpr int NtsModuleInterfaceVersion = 2;
inline constexpr const char* NtsModuleVersionSymbol = "NtpprobeNtsInterfaceVersion";
inline constexpr const char* NtsModuleEntrySymbol = "NtpprobeNtsFunctions";

// The functions over this build's NTS client, for the module and for programs that link the
// client itself.
const TNtsModuleFunctions& NtsModuleFunctions();

}  // namespace nts
