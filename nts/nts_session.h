#pragma once
// NTS-protected NTP (RFC 8915 section 5) for one server after a key exchange: seals a 48-byte
// client header into a request datagram (Unique Identifier, a cookie, cookie placeholders,
// NTS Authenticator) and opens a reply datagram into its 48-byte header, or says why not.
// Replies bring fresh cookies into the session's pool; only a reply to the last request
// sealed, with an authenticator that verifies, is authentic.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "aead_siv_cmac.h"
#include "cookie_pool.h"
#include "ke_client.h"
#include "ntp_definitions.h"
#include "nts_module_interface.h"
#include "random_bytes.h"

namespace nts {

inline constexpr std::size_t UniqueIdentifierSize = 32;
inline constexpr std::size_t NtsNonceSize = 16;
using TNtsDatagram = std::array<std::uint8_t, NtsDatagramCapacity>;

// What a session has seen, for the results.
struct TNtsSessionCounts {
  int CookiesSpent = 0;     // one per request sealed
  int CookiesReceived = 0;  // in authentic replies, kept or not
  int RejectedReplies = 0;  // every check but Authentic and NtsNak
  int NtsNaks = 0;
};

class TNtsSession {
 public:
  TNtsSession(const TNtsKeys& keys, std::span<const TCookie> cookies,
              TRandomSource random = SystemRandom());
  explicit TNtsSession(const TNtsKeResult& exchange)
      : TNtsSession(exchange.Keys, exchange.Cookies) {}

  // Writes the request for header into datagram and returns its size. The header goes out as
  // NTPv4, the only version with extension fields; the rest of it as given. Throws
  // std::logic_error when the pool is empty.
  std::size_t SealRequest(const TNTPPacket& header, TNtsDatagram& datagram);
  // Checks a datagram; header receives its first 48 bytes when Authentic or NtsNak.
  TNtsReplyCheck OpenReply(std::span<const std::uint8_t> datagram, TNTPPacket& header);

  const TCookiePool& Cookies() const { return Pool; }
  const TNtsSessionCounts& Counts() const { return Tally; }

 private:
  TNtsReplyCheck Check(std::span<const std::uint8_t> datagram);
  // Takes the cookies out of a reply's decrypted extension fields; false when they are not
  // well formed.
  bool TakeCookies(std::span<const std::uint8_t> plaintext);

  TAeadSivCmac256 ClientToServer;
  TAeadSivCmac256 ServerToClient;
  TCookiePool Pool;
  TRandomSource Random;
  std::array<std::uint8_t, UniqueIdentifierSize> PendingId{};
  bool Pending = false;  // the last request sealed has had no authentic reply
  TNtsSessionCounts Tally;
};

}  // namespace nts
