#pragma once
// The vocabulary of the NTP header (RFC 5905): the leap, version and mode fields of its first
// byte, and the 64-bit timestamps as numbers: their raw form and their differences, taken
// modulo 2^64 as RFC 5905 does so that the wrap of the seconds word in 2036 is no step.
#include <cstdint>

#include "ntp_definitions.h"

inline constexpr int NTPModeClient = 3;
inline constexpr int NTPModeServer = 4;
inline constexpr int NTPModeControl = 6;
inline constexpr int NTPModePrivate = 7;
// Leap indicator 3: the server's clock is not synchronised.
inline constexpr int NTPLeapAlarm = 3;
// Stratum 16 and above: unsynchronised.
inline constexpr int NTPUnsynchronisedStratum = 16;

constexpr int NTPLeapIndicator(std::uint8_t liVnMode) {
  return liVnMode >> 6;
}
constexpr int NTPVersionNumber(std::uint8_t liVnMode) {
  return (liVnMode >> 3) & 0x07;
}
constexpr int NTPMode(std::uint8_t liVnMode) {
  return liVnMode & 0x07;
}
// The first byte with the version replaced.
constexpr std::uint8_t WithNTPVersion(std::uint8_t liVnMode, int version) {
  return static_cast<std::uint8_t>((liVnMode & 0xC7) | ((version & 0x07) << 3));
}

// The timestamp as one unsigned 64-bit number (seconds in the high half), and back.
std::uint64_t NTPTimestampToRaw(const TNTPTimestamp& stamp);
TNTPTimestamp NTPTimestampFromRaw(std::uint64_t raw);

// a - b in nanoseconds, rounded to the nearest: the shorter way round the 2^64 circle, so two
// stamps on either side of an era boundary are as far apart as they look; a difference of
// 68 years or more (2^31 s) comes out with the other sign.
std::int64_t NTPDifferenceNs(const TNTPTimestamp& a, const TNTPTimestamp& b);
// stamp - (refReceive + refTransmit) / 2 in nanoseconds, rounded to the nearest; each of the
// two differences taken as NTPDifferenceNs takes it.
std::int64_t NTPOffsetFromMidNs(const TNTPTimestamp& stamp, const TNTPTimestamp& refReceive,
                                const TNTPTimestamp& refTransmit);
