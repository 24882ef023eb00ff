#pragma once
// NTP packet and timestamp formats as they travel on the wire, and the conversions between
// NTP timestamps, date-time values (days since 1899-12-30 00:00 UTC, as doubles) and text.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "clock_reading.h"
#include "date_time.h"
#include "text_locale.h"

// 64-bit NTP timestamp, kept in network byte order: seconds since 1900, then the fraction.
struct TNTPTimestamp {
  std::array<std::uint8_t, 4> Seconds{};
  std::array<std::uint8_t, 4> Fraction{};

  bool operator==(const TNTPTimestamp&) const = default;
};

// The 48-byte NTP header without extension fields or authenticator, in network byte order.
struct TNTPPacket {
  std::uint8_t LiVnMode = 0;
  std::uint8_t Stratum = 0;
  std::int8_t Poll = 0;
  std::int8_t Precision = 0;
  std::array<std::uint8_t, 4> RootDelay{};
  std::array<std::uint8_t, 4> RootDispersion{};
  std::array<std::uint8_t, 4> ReferenceIdentifier{};
  TNTPTimestamp ReferenceTimestamp;
  TNTPTimestamp OriginateTimestamp;
  TNTPTimestamp ReceiveTimestamp;
  TNTPTimestamp TransmitTimestamp;
};

inline constexpr std::size_t NTPPacketSize = 48;
static_assert(sizeof(TNTPTimestamp) == 8);
static_assert(sizeof(TNTPPacket) == NTPPacketSize);

// The TCP port of the NTS key exchange (RFC 8915).
inline constexpr int NtsKeDefaultPort = 4460;

// LI 0, version 1, mode 3 (client).
inline constexpr std::uint8_t NTPClientRequestByte0 = 0x0B;
// The NTP epoch 1900-01-01 00:00 as a date-time value.
inline constexpr double NTPEpochDateTime = 2.0;
// 1900-01-01 00:00 UTC, where NTP's era 0 starts.
inline constexpr std::chrono::sys_days NTPEraStart{std::chrono::year{1900} / 1 / 1};

// A clock reading as a date-time value, its fraction of a second cut to whole milliseconds.
double DateTimeFromReading(const TClockReading& reading);
// The current UTC time as a date-time value with millisecond resolution.
double UTCNow();

// Fills stamp from a date-time value; the low 16 bits of the fraction are always zero.
void DateTimeToNTP(double dateTime, TNTPTimestamp& stamp);
double NTPToDateTime(const TNTPTimestamp& stamp);
// "yyyy-mmm-dd hh:nn:ss.ffffff", e.g. 2009-Dec-14 00:05:37.500000.
std::string NTPTimestampToText(const TNTPTimestamp& stamp, const TextLocale& locale = {});

// Big-endian loads and stores of 16- and 32-bit words.
inline std::uint32_t LoadBigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}
inline std::uint16_t LoadBigEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}
inline void StoreBigEndian16(std::uint16_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value >> 8);
  bytes[1] = static_cast<std::uint8_t>(value);
}
inline void StoreBigEndian32(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}
