#include "nts_session.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "extension_fields.h"
#include "ntp_header.h"

namespace nts {

namespace {

// The most bytes of cookie and placeholder fields in one request, as chronyd sends: 8 fields
// of 100-byte cookies, and no IP fragmentation.
constexpr std::size_t MaxCookieFieldBytes = 8 * 108;
// Nonce length and ciphertext length before the nonce.
constexpr std::size_t AuthenticatorLengthsSize = 4;

constexpr std::size_t Padded(std::size_t size) {
  return (size + 3) / 4 * 4;
}

bool IsNtsNak(std::span<const std::uint8_t> datagram) {
  constexpr std::uint8_t kissCode[] = {'N', 'T', 'S', 'N'};
  return datagram[1] == 0 &&
         std::equal(std::begin(kissCode), std::end(kissCode), datagram.begin() + 12);
}

}  // namespace

TNtsSession::TNtsSession(const TNtsKeys& keys, std::span<const TCookie> cookies,
                         TRandomSource random)
    : ClientToServer(keys.ClientToServer),
      ServerToClient(keys.ServerToClient),
      Random(std::move(random)) {
  for (const TCookie& cookie : cookies) Pool.Add(cookie.View());
}

std::size_t TNtsSession::SealRequest(const TNTPPacket& header, TNtsDatagram& datagram) {
  if (Pool.Empty()) throw std::logic_error("NTS request without a cookie");
  TNTPPacket version4 = header;
  version4.LiVnMode = WithNTPVersion(header.LiVnMode, 4);
  std::memcpy(datagram.data(), &version4, NTPPacketSize);

  Random(PendingId);
  std::size_t offset = WriteField(datagram, NTPPacketSize, FieldUniqueIdentifier, PendingId);
  const TCookie cookie = Pool.Take();
  offset = WriteField(datagram, offset, FieldNtsCookie, cookie.View());
  // One cookie back for the one spent, and one for each placeholder: as many as the pool lacks.
  const std::size_t wanted =
      std::min(CookiePoolTarget - Pool.Size(), MaxCookieFieldBytes / PacketFieldSize(cookie.Size));
  for (std::size_t i = 1; i < wanted; ++i) {
    offset = WriteBlankField(datagram, offset, FieldNtsCookiePlaceholder, cookie.Size);
  }

  // The authenticator: the nonce, and the tag over everything before it (nothing encrypted).
  std::array<std::uint8_t, NtsNonceSize> nonce;
  Random(nonce);
  const std::size_t authenticator = offset;
  offset = WriteBlankField(datagram, offset, FieldNtsAuthenticator,
                           AuthenticatorLengthsSize + NtsNonceSize + AeadTagSize);
  std::uint8_t* body = datagram.data() + authenticator + FieldHeaderSize;
  StoreBigEndian16(NtsNonceSize, body);
  StoreBigEndian16(AeadTagSize, body + 2);
  std::copy(nonce.begin(), nonce.end(), body + AuthenticatorLengthsSize);
  ClientToServer.Seal(nonce, std::span(datagram).first(authenticator), {},
                      std::span(body + AuthenticatorLengthsSize + NtsNonceSize, AeadTagSize));

  Pending = true;
  ++Tally.CookiesSpent;
  return offset;
}

TNtsReplyCheck TNtsSession::OpenReply(std::span<const std::uint8_t> datagram, TNTPPacket& header) {
  const TNtsReplyCheck check = Check(datagram);
  switch (check) {
    case TNtsReplyCheck::Authentic:
      Pending = false;
      break;
    case TNtsReplyCheck::NtsNak:
      ++Tally.NtsNaks;
      break;
    default:
      ++Tally.RejectedReplies;
      return check;
  }
  std::memcpy(&header, datagram.data(), NTPPacketSize);
  return check;
}

TNtsReplyCheck TNtsSession::Check(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < NTPPacketSize) return TNtsReplyCheck::Malformed;
  TFieldReader reader(datagram, NTPPacketSize, MinPacketFieldSize);
  TExtensionField field;
  std::optional<TExtensionField> authenticator;
  bool forThisRequest = false;
  while (reader.Next(field)) {
    // The authenticator covers what is before it: nothing may follow.
    if (authenticator) return TNtsReplyCheck::Malformed;
    if (field.Type == FieldNtsAuthenticator) authenticator = field;
    if (field.Type == FieldUniqueIdentifier) {
      forThisRequest = Pending && std::ranges::equal(field.Body, PendingId);
    }
  }
  if (reader.Malformed()) return TNtsReplyCheck::Malformed;
  if (!forThisRequest) return TNtsReplyCheck::NotForThisRequest;
  const TNtsReplyCheck unauthentic =
      IsNtsNak(datagram) ? TNtsReplyCheck::NtsNak : TNtsReplyCheck::Unauthentic;
  if (!authenticator || authenticator->Body.size() < AuthenticatorLengthsSize) return unauthentic;

  const std::span<const std::uint8_t> body = authenticator->Body;
  const std::size_t nonceSize = LoadBigEndian16(body.data());
  const std::size_t sealedSize = LoadBigEndian16(body.data() + 2);
  if (AuthenticatorLengthsSize + Padded(nonceSize) + Padded(sealedSize) > body.size() ||
      sealedSize < AeadTagSize) {
    return TNtsReplyCheck::Malformed;
  }
  const auto nonce = body.subspan(AuthenticatorLengthsSize, nonceSize);
  const auto sealed = body.subspan(AuthenticatorLengthsSize + Padded(nonceSize), sealedSize);
  std::array<std::uint8_t, NtsDatagramCapacity> plaintext;
  const std::size_t plaintextSize = sealedSize - AeadTagSize;
  if (plaintextSize > plaintext.size()) return TNtsReplyCheck::Malformed;
  if (!ServerToClient.Open(nonce, datagram.first(authenticator->Offset), sealed,
                           std::span(plaintext).first(plaintextSize))) {
    return unauthentic;
  }
  return TakeCookies(std::span(plaintext).first(plaintextSize)) ? TNtsReplyCheck::Authentic
                                                                : TNtsReplyCheck::Malformed;
}

bool TNtsSession::TakeCookies(std::span<const std::uint8_t> plaintext) {
  // Whole first, so that a reply that is not taken leaves the pool as it was.
  TFieldReader check(plaintext, 0, FieldHeaderSize);
  TExtensionField field;
  while (check.Next(field)) {
  }
  if (check.Malformed()) return false;
  TFieldReader reader(plaintext, 0, FieldHeaderSize);
  while (reader.Next(field)) {
    if (field.Type != FieldNtsCookie) continue;
    ++Tally.CookiesReceived;
    Pool.Add(field.Body);
  }
  return true;
}

}  // namespace nts
