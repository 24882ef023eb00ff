#include "socket_address.h"

#include <algorithm>
#include <cstring>

int SystemFamily(TAddressFamily family) {
  return family == TAddressFamily::IPv6 ? AF_INET6 : AF_INET;
}

TSocketAddress ToSocketAddress(const TIpAddress& address, std::uint16_t port) {
  TSocketAddress result;
  if (address.Family == TAddressFamily::IPv6) {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(result.Storage);
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = htons(port);
    std::memcpy(&ipv6.sin6_addr, address.Bytes.data(), 16);
    ipv6.sin6_scope_id = address.ScopeId;
    result.Size = sizeof ipv6;
  } else {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(result.Storage);
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    std::memcpy(&ipv4.sin_addr, address.Bytes.data(), 4);
    result.Size = sizeof ipv4;
  }
  return result;
}

TSocketAddress AnyAddress(TAddressFamily family) {
  TIpAddress any;
  any.Family = family;  // all bytes zero: INADDR_ANY, in6addr_any
  return ToSocketAddress(any, 0);
}

TSocketAddress CopySocketAddress(const sockaddr* address, std::size_t size) {
  TSocketAddress copy;
  copy.Size = static_cast<socklen_t>(std::min(size, sizeof copy.Storage));
  std::memcpy(&copy.Storage, address, copy.Size);
  return copy;
}

TIpAddress IpAddressOf(const TSocketAddress& address) {
  TIpAddress result;
  if (address.Storage.ss_family == AF_INET6) {
    const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address.Storage);
    std::array<std::uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &ipv6.sin6_addr, 16);
    return TIpAddress::FromIPv6(bytes, ipv6.sin6_scope_id);
  }
  if (address.Storage.ss_family == AF_INET) {
    const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address.Storage);
    std::memcpy(result.Bytes.data(), &ipv4.sin_addr, 4);
  }
  return result;
}

std::uint16_t PortOf(const TSocketAddress& address) {
  if (address.Storage.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address.Storage).sin6_port);
  }
  if (address.Storage.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address.Storage).sin_port);
  }
  return 0;
}
