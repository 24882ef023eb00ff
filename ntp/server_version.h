#pragma once
// The server version query: one NTP control message (mode 6, read variables) on a connected
// client, one reply datagram awaited, and the version="..." text cut out of its data.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "udp_client.h"

inline constexpr std::size_t VersionReplyBufferSize = 512;
inline constexpr int VersionReplyWaitMs = 512;
inline constexpr std::size_t MaxVersionLength = 81;

// 16 02 01 00 00 00 00 00 00 00 00 00: version 2, mode 6, read variables, sequence 256,
// association 0 (the server's own system variables).
inline constexpr std::array<std::uint8_t, 12> VersionRequest{0x16, 0x02, 0x01, 0x00, 0x00, 0x00,
                                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The version text of a control reply as UTF-8: the text after version=" in the reply's data
// (bytes 12 to 12 + count, never past the reply), up to the next double quote, at most 81
// characters, each byte decoded in the system's ANSI code page. Empty when there is none.
std::string ScanServerVersion(std::span<const std::uint8_t> reply);

// Sends the query on a connected client and scans the first reply; empty when none came
// within 512 ms. Socket errors pass through as ESocketError.
std::string GetServerVersion(TUdpClient& client);
