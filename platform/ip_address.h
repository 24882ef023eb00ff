#pragma once
// IP addresses of both families and the literal forms a host text may take: dotted IPv4,
// IPv6 in the text forms of RFC 4291 (also bracketed, as in URLs).
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class TAddressFamily { IPv4, IPv6 };

struct TIpAddress {
  TAddressFamily Family = TAddressFamily::IPv4;
  // Network byte order; an IPv4 address fills the first 4 bytes, the rest stay zero.
  std::array<std::uint8_t, 16> Bytes{};
  std::uint32_t ScopeId = 0;  // an IPv6 zone (interface index); 0 for none

  static TIpAddress FromIPv4(std::uint32_t hostOrder);
  static TIpAddress FromIPv6(const std::array<std::uint8_t, 16>& bytes, std::uint32_t scopeId = 0);
  bool operator==(const TIpAddress&) const = default;
};

// Dotted IPv4 literal of exactly four decimal parts 0..255, else nothing.
std::optional<std::uint32_t> ParseIPv4Literal(std::string_view text);

// IPv6 literal: eight groups of 1 to 4 hex digits, "::" once for one or more zero groups, the
// last two groups also as a dotted IPv4 literal. No zone, no brackets, no blanks.
std::optional<std::array<std::uint8_t, 16>> ParseIPv6Literal(std::string_view text);

// An address literal of either family: dotted IPv4, IPv6, or IPv6 in brackets ("[::1]").
// An IPv4-mapped IPv6 literal (::ffff:a.b.c.d) names an IPv4 host and gives that address.
std::optional<TIpAddress> ParseAddressLiteral(std::string_view text);
