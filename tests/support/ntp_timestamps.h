#pragma once
// NTP timestamps for tests: made from their two words, or read from bytes on the wire.
#include <cstdint>
#include <span>

#include "ntp_definitions.h"

inline TNTPTimestamp MakeTimestamp(std::uint32_t seconds, std::uint32_t fraction) {
  TNTPTimestamp stamp;
  StoreBigEndian32(seconds, stamp.Seconds.data());
  StoreBigEndian32(fraction, stamp.Fraction.data());
  return stamp;
}

// The 8 bytes at offset, e.g. 40 for a packet's Transmit Timestamp.
inline TNTPTimestamp TimestampAt(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
  return MakeTimestamp(LoadBigEndian32(&bytes[offset]), LoadBigEndian32(&bytes[offset + 4]));
}
