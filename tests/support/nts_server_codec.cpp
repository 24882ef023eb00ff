#include "nts_server_codec.h"

#include <algorithm>
#include <cstring>

#include "aead_siv_cmac.h"
#include "extension_fields.h"
#include "ntp_definitions.h"

using namespace nts;

namespace {

constexpr std::size_t NonceSize = 16;

std::vector<std::uint8_t> FieldBody(std::span<const std::uint8_t> datagram, std::uint16_t type) {
  TFieldReader reader(datagram, NTPPacketSize, MinPacketFieldSize);
  TExtensionField field;
  while (reader.Next(field)) {
    if (field.Type == type) return {field.Body.begin(), field.Body.end()};
  }
  return {};
}

}  // namespace

TNtsRequestView ReadNtsRequest(std::span<const std::uint8_t> request, const TNtsKeys& keys) {
  TNtsRequestView view;
  TFieldReader reader(request, NTPPacketSize, MinPacketFieldSize);
  TExtensionField field;
  while (reader.Next(field)) {
    if (field.Type == FieldUniqueIdentifier)
      view.UniqueId.assign(field.Body.begin(), field.Body.end());
    if (field.Type == FieldNtsCookie) view.Cookie.assign(field.Body.begin(), field.Body.end());
    if (field.Type == FieldNtsCookiePlaceholder) ++view.Placeholders;
    if (field.Type != FieldNtsAuthenticator || field.Body.size() < 4) continue;
    const std::size_t nonceSize = LoadBigEndian16(field.Body.data());
    const std::size_t sealedSize = LoadBigEndian16(field.Body.data() + 2);
    const std::size_t paddedNonce = (nonceSize + 3) / 4 * 4;
    if (4 + paddedNonce + sealedSize > field.Body.size() || sealedSize < AeadTagSize) continue;
    std::vector<std::uint8_t> plaintext(sealedSize - AeadTagSize);
    view.Authentic = TAeadSivCmac256(keys.ClientToServer)
                         .Open(field.Body.subspan(4, nonceSize), request.first(field.Offset),
                               field.Body.subspan(4 + paddedNonce, sealedSize), plaintext);
  }
  return view;
}

std::vector<std::uint8_t> BuildNtsReply(std::span<const std::uint8_t> request, const TNtsKeys& keys,
                                        const TNtsReplyPlan& plan) {
  std::vector<std::uint8_t> reply(4096);
  TNTPPacket header;
  std::memcpy(&header, request.data(), NTPPacketSize);
  header.LiVnMode = 0x24;
  header.Stratum = plan.Stratum;
  header.ReferenceIdentifier = plan.ReferenceId;
  header.OriginateTimestamp = header.TransmitTimestamp;
  header.ReceiveTimestamp = header.TransmitTimestamp;
  std::memcpy(reply.data(), &header, NTPPacketSize);
  std::size_t offset = WriteField(reply, NTPPacketSize, FieldUniqueIdentifier,
                                  FieldBody(request, FieldUniqueIdentifier));
  if (plan.Authenticator) {
    std::vector<std::uint8_t> plaintext(2048);
    std::size_t plainSize = 0;
    for (int i = 0; i < plan.Cookies; ++i) {
      const std::vector<std::uint8_t> cookie(plan.CookieSize, static_cast<std::uint8_t>(i));
      plainSize = WriteField(plaintext, plainSize, FieldNtsCookie, cookie);
    }
    if (plan.Plaintext) {
      plaintext = *plan.Plaintext;
      plainSize = plaintext.size();
    }
    const std::size_t sealedSize = plainSize + AeadTagSize;
    const std::size_t authenticator = offset;
    offset = WriteBlankField(reply, offset, FieldNtsAuthenticator, 4 + NonceSize + sealedSize);
    std::uint8_t* body = reply.data() + authenticator + FieldHeaderSize;
    StoreBigEndian16(NonceSize, body);
    StoreBigEndian16(static_cast<std::uint16_t>(sealedSize), body + 2);
    std::fill(body + 4, body + 4 + NonceSize, std::uint8_t{0x5A});
    TAeadSivCmac256(keys.ServerToClient)
        .Seal(std::span(body + 4, NonceSize), std::span(reply).first(authenticator),
              std::span(plaintext).first(plainSize), std::span(body + 4 + NonceSize, sealedSize));
  }
  reply.resize(offset);
  return reply;
}

std::vector<std::uint8_t> BuildNtsNak(std::span<const std::uint8_t> request) {
  return BuildNtsReply(
      request, {},
      {.Cookies = 0, .Stratum = 0, .ReferenceId = {'N', 'T', 'S', 'N'}, .Authenticator = false});
}

TNtsKeys PatternKeys() {
  TNtsKeys keys;
  for (std::size_t i = 0; i < AeadKeySize; ++i) {
    keys.ClientToServer[i] = static_cast<std::uint8_t>(i);
    keys.ServerToClient[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  return keys;
}
