#pragma once
// TIpAddress and a port as the socket calls of either system take them (sockaddr_in or
// sockaddr_in6), and back.
#ifdef _WIN32
#include "windows_api.h"
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif
#include <cstddef>
#include <cstdint>

#include "ip_address.h"

struct TSocketAddress {
  sockaddr_storage Storage{};
  socklen_t Size = 0;

  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&Storage); }
  sockaddr* Get() { return reinterpret_cast<sockaddr*>(&Storage); }
};

// AF_INET or AF_INET6.
int SystemFamily(TAddressFamily family);
TSocketAddress ToSocketAddress(const TIpAddress& address, std::uint16_t port);
// The wildcard address of a family with port 0: bind to it and the system picks the port.
TSocketAddress AnyAddress(TAddressFamily family);
// A copy of a socket address that the system gave (getaddrinfo), as long as it fits.
TSocketAddress CopySocketAddress(const sockaddr* address, std::size_t size);
// The address and port of an AF_INET or AF_INET6 socket address (others give 0.0.0.0:0).
TIpAddress IpAddressOf(const TSocketAddress& address);
std::uint16_t PortOf(const TSocketAddress& address);
