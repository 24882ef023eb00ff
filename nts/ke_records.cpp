#include "ke_records.h"

#include <algorithm>

#include "aead_siv_cmac.h"
#include "ntp_definitions.h"
#include "nts_error.h"
#include "utf8_text.h"

namespace nts {

namespace {

struct TRecord {
  bool Critical = false;
  std::uint16_t Type = 0;
  std::span<const std::uint8_t> Body{};
};

// The record at offset, when it is there whole.
std::optional<TRecord> RecordAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (bytes.size() - offset < RecordHeaderSize) return std::nullopt;
  const std::uint16_t typeWord = LoadBigEndian16(bytes.data() + offset);
  const std::size_t bodySize = LoadBigEndian16(bytes.data() + offset + 2);
  if (bytes.size() - offset - RecordHeaderSize < bodySize) return std::nullopt;
  return TRecord{(typeWord & RecordCriticalBit) != 0,
                 static_cast<std::uint16_t>(typeWord & ~RecordCriticalBit),
                 bytes.subspan(offset + RecordHeaderSize, bodySize)};
}

std::string ErrorName(std::uint16_t code) {
  switch (code) {
    case 0:
      return " (unrecognized critical record)";
    case 1:
      return " (bad request)";
    case 2:
      return " (internal server error)";
    default:
      return "";
  }
}

std::uint16_t SingleNumber(const TRecord& record, const char* what) {
  if (record.Body.size() != 2) {
    throw ENtsKeFailure(std::string("the server's ") + what + " record holds " +
                        std::to_string(record.Body.size()) + " bytes, not 2");
  }
  return LoadBigEndian16(record.Body.data());
}

// A Server record's text: printable ASCII without blanks (a name or an address literal).
std::string ServerText(const TRecord& record) {
  const bool printable = std::all_of(record.Body.begin(), record.Body.end(), IsVisibleAscii);
  if (record.Body.empty() || record.Body.size() > 255 || !printable) {
    throw ENtsKeFailure("the server's NTPv4 Server record is not a host name or address");
  }
  return std::string(record.Body.begin(), record.Body.end());
}

}  // namespace

std::array<std::uint8_t, KeRequestSize> KeRequest() {
  return {0x80, RecordNextProtocol,  0, 2, 0, NextProtocolNtpV4,  // Next Protocol: NTPv4
          0x80, RecordAeadAlgorithm, 0, 2, 0, AeadAesSivCmac256,  // AEAD: AES-SIV-CMAC-256
          0x80, RecordEndOfMessage,  0, 0};
}

std::size_t KeMessageSize(std::span<const std::uint8_t> bytes) {
  std::size_t offset = 0;
  while (const auto record = RecordAt(bytes, offset)) {
    offset += RecordHeaderSize + record->Body.size();
    if (record->Type == RecordEndOfMessage) return offset;
  }
  return 0;
}

TKeResponse ReadKeResponse(std::span<const std::uint8_t> message) {
  TKeResponse response;
  bool nextProtocolSeen = false;
  bool aeadSeen = false;
  std::size_t cookiesOffered = 0;
  std::size_t offset = 0;
  for (bool ended = false; !ended;) {
    const auto record = RecordAt(message, offset);
    if (!record) throw ENtsKeFailure("the server's response ends without End of Message");
    offset += RecordHeaderSize + record->Body.size();
    switch (record->Type) {
      case RecordEndOfMessage:
        if (!record->Critical) {
          throw ENtsKeFailure("the server's End of Message record is not critical");
        }
        if (!record->Body.empty()) {
          throw ENtsKeFailure("the server's End of Message record is not empty (" +
                              std::to_string(record->Body.size()) + " bytes)");
        }
        ended = true;
        break;
      case RecordNextProtocol: {
        if (nextProtocolSeen) throw ENtsKeFailure("the server sent two Next Protocol records");
        nextProtocolSeen = true;
        if (record->Body.empty()) {
          throw ENtsKeFailure("the server supports no protocol offered (NTPv4)");
        }
        const std::uint16_t protocol = SingleNumber(*record, "Next Protocol");
        if (protocol != NextProtocolNtpV4) {
          throw ENtsKeFailure("the server chose next protocol " + std::to_string(protocol) +
                              ", not NTPv4 (0)");
        }
        break;
      }
      case RecordError: {
        const std::uint16_t code = SingleNumber(*record, "Error");
        throw ENtsKeFailure("the server sent error " + std::to_string(code) + ErrorName(code));
      }
      case RecordWarning:
        // No warning codes are defined, and an unknown one counts as an error (RFC 8915 4.1.4).
        throw ENtsKeFailure("the server sent warning " +
                            std::to_string(SingleNumber(*record, "Warning")));
      case RecordAeadAlgorithm:
        if (aeadSeen) throw ENtsKeFailure("the server sent two AEAD Algorithm records");
        aeadSeen = true;
        if (record->Body.empty()) {
          throw ENtsKeFailure("the server supports no AEAD algorithm offered (AES-SIV-CMAC-256)");
        }
        response.Aead = SingleNumber(*record, "AEAD Algorithm");
        if (response.Aead != AeadAesSivCmac256) {
          throw ENtsKeFailure("the server chose AEAD algorithm " + std::to_string(response.Aead) +
                              ", not AEAD_AES_SIV_CMAC_256 (15)");
        }
        break;
      case RecordNewCookie:
        ++cookiesOffered;
        if (response.Cookies.size() < CookiePoolTarget &&
            TCookie::UsableSize(record->Body.size())) {
          TCookie& cookie = response.Cookies.emplace_back();
          std::copy(record->Body.begin(), record->Body.end(), cookie.Bytes.begin());
          cookie.Size = record->Body.size();
        }
        break;
      case RecordNtpServer:
        // Two would leave it to chance where NTP goes.
        if (response.NtpServer) throw ENtsKeFailure("the server sent two NTPv4 Server records");
        response.NtpServer = ServerText(*record);
        break;
      case RecordNtpPort: {
        if (response.NtpPort) throw ENtsKeFailure("the server sent two NTPv4 Port records");
        const std::uint16_t port = SingleNumber(*record, "NTPv4 Port");
        if (port == 0) throw ENtsKeFailure("the server's NTPv4 Port record says port 0");
        response.NtpPort = port;
        break;
      }
      default:
        if (record->Critical) {
          throw ENtsKeFailure("the server sent a critical record of unknown type " +
                              std::to_string(record->Type));
        }
        break;
    }
  }
  if (!nextProtocolSeen) throw ENtsKeFailure("the server's response has no Next Protocol record");
  if (!aeadSeen) throw ENtsKeFailure("the server's response has no AEAD Algorithm record");
  if (response.Cookies.empty()) {
    if (cookiesOffered == 0) throw ENtsKeFailure("the server sent no cookies");
    throw ENtsKeFailure("the server sent no cookie of a size this client can send (" +
                        std::to_string(cookiesOffered) + " offered)");
  }
  return response;
}

}  // namespace nts
