#pragma once
// NTS-KE records (RFC 8915 section 4): the client's request, and the server's response read
// into what the client needs. Each record: a critical bit and a 15-bit type, a 16-bit body
// length, the body.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cookie_pool.h"

namespace nts {

inline constexpr std::uint16_t RecordEndOfMessage = 0;
inline constexpr std::uint16_t RecordNextProtocol = 1;
inline constexpr std::uint16_t RecordError = 2;
inline constexpr std::uint16_t RecordWarning = 3;
inline constexpr std::uint16_t RecordAeadAlgorithm = 4;
inline constexpr std::uint16_t RecordNewCookie = 5;
inline constexpr std::uint16_t RecordNtpServer = 6;
inline constexpr std::uint16_t RecordNtpPort = 7;
inline constexpr std::uint16_t RecordCriticalBit = 0x8000;
inline constexpr std::size_t RecordHeaderSize = 4;

inline constexpr std::uint16_t NextProtocolNtpV4 = 0;

// Next Protocol NTPv4, AEAD AEAD_AES_SIV_CMAC_256, End of Message; all three critical.
inline constexpr std::size_t KeRequestSize = 16;
std::array<std::uint8_t, KeRequestSize> KeRequest();

// The size of the message at the start of bytes, up to and including its End of Message
// record; 0 while that record has not arrived whole.
std::size_t KeMessageSize(std::span<const std::uint8_t> bytes);

struct TKeResponse {
  std::uint16_t Aead = 0;
  std::vector<TCookie> Cookies;          // at most CookiePoolTarget, each of a usable size
  std::optional<std::string> NtpServer;  // Server record: a host name or an address literal
  std::optional<std::uint16_t> NtpPort;  // Port record
};

// Reads a whole response message (see KeMessageSize). Throws ENtsKeFailure with the cause
// when the server sent an error or warning, a critical record this client does not know, or
// no NTPv4, no AES-SIV-CMAC-256 or no usable cookie.
TKeResponse ReadKeResponse(std::span<const std::uint8_t> message);

}  // namespace nts
