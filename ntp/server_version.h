#pragma once
// The server version query: one NTP control message (mode 6, read variables) on a connected
// client, its reply awaited (every fragment of it, within one wait), and the version="..."
// text cut out of its data.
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

// The version text of a variable list as UTF-8: the text after version=", up to the next
// double quote, at most 81 characters, each byte decoded in the system's ANSI code page.
// Empty when there is none.
std::string ScanVersionVariable(std::span<const std::uint8_t> data);
// The same of one reply datagram's data (bytes 12 to 12 + count, never past the reply).
std::string ScanServerVersion(std::span<const std::uint8_t> reply);

// Sends the query on a connected client and scans its reply: the first datagram, and when that
// is a fragment the others that come within the same 512 ms wait, joined (see
// control_reply.h). Empty when nothing came. Socket errors pass through as ESocketError, among
// them a datagram longer than 512 bytes.
std::string GetServerVersion(TUdpClient& client);
