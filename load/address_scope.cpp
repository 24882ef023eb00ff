#include "address_scope.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<std::uint8_t, 16> IPv6Loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

}  // namespace

bool IsLoopbackAddress(const TIpAddress& address) {
  if (address.Family == TAddressFamily::IPv4) return address.Bytes[0] == 127;
  return address.Bytes == IPv6Loopback;
}

bool IsNonPublicAddress(const TIpAddress& address) {
  if (IsLoopbackAddress(address)) return true;
  const auto& b = address.Bytes;
  if (address.Family == TAddressFamily::IPv4) {
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
  }
  return (b[0] & 0xFE) == 0xFC ||                  // fc00::/7, unique local
         (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);  // fe80::/10, link-local
}
