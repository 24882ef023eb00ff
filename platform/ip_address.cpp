#include "ip_address.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int IPv6Groups = 8;

std::optional<std::uint16_t> ParseHexGroup(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint16_t value = 0;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

bool IsIPv4Mapped(const std::array<std::uint8_t, 16>& bytes) {
  return std::all_of(bytes.begin(), bytes.begin() + 10, [](auto b) { return b == 0; }) &&
         bytes[10] == 0xFF && bytes[11] == 0xFF;
}

}  // namespace

TIpAddress TIpAddress::FromIPv4(std::uint32_t hostOrder) {
  TIpAddress address;
  for (int i = 0; i < 4; ++i)
    address.Bytes[i] = static_cast<std::uint8_t>(hostOrder >> (24 - 8 * i));
  return address;
}

TIpAddress TIpAddress::FromIPv6(const std::array<std::uint8_t, 16>& bytes, std::uint32_t scopeId) {
  return {TAddressFamily::IPv6, bytes, scopeId};
}

std::optional<std::uint32_t> ParseIPv4Literal(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
           pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    if (pos == start || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::optional<std::array<std::uint8_t, 16>> ParseIPv6Literal(std::string_view text) {
  // Groups before and after the "::" gap, in order; the gap is where `gapAt` groups stand.
  std::array<std::uint16_t, IPv6Groups> groups{};
  int count = 0;
  int gapAt = -1;
  std::size_t pos = 0;
  if (text.starts_with("::")) {
    gapAt = 0;
    pos = 2;
  }
  while (pos < text.size()) {
    const std::size_t colon = text.find(':', pos);
    const std::string_view part = text.substr(pos, colon - pos);
    if (colon == std::string_view::npos && part.find('.') != std::string_view::npos) {
      // A dotted IPv4 tail stands for the last two groups.
      const auto tail = ParseIPv4Literal(part);
      if (!tail || count > IPv6Groups - 2) return std::nullopt;
      groups[count++] = static_cast<std::uint16_t>(*tail >> 16);
      groups[count++] = static_cast<std::uint16_t>(*tail);
      break;
    }
    const auto group = ParseHexGroup(part);
    if (!group || count == IPv6Groups) return std::nullopt;
    groups[count++] = *group;
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
    if (pos < text.size() && text[pos] == ':') {
      if (gapAt >= 0) return std::nullopt;
      gapAt = count;
      ++pos;
    } else if (pos == text.size()) {
      return std::nullopt;  // a single trailing colon
    }
  }
  if (gapAt < 0 ? count != IPv6Groups : count == IPv6Groups) return std::nullopt;

  std::array<std::uint8_t, 16> bytes{};
  const int gapLength = gapAt < 0 ? 0 : IPv6Groups - count;
  for (int i = 0; i < count; ++i) {
    const int slot = (gapAt >= 0 && i >= gapAt) ? i + gapLength : i;
    bytes[2 * slot] = static_cast<std::uint8_t>(groups[i] >> 8);
    bytes[2 * slot + 1] = static_cast<std::uint8_t>(groups[i]);
  }
  return bytes;
}

std::optional<TIpAddress> ParseAddressLiteral(std::string_view text) {
  if (const auto ipv4 = ParseIPv4Literal(text)) return TIpAddress::FromIPv4(*ipv4);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  const auto ipv6 = ParseIPv6Literal(text);
  if (!ipv6) return std::nullopt;
  if (IsIPv4Mapped(*ipv6)) {
    TIpAddress address;
    std::copy(ipv6->begin() + 12, ipv6->end(), address.Bytes.begin());
    return address;
  }
  return TIpAddress::FromIPv6(*ipv6);
}
