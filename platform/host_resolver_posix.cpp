// The system's resolver on getaddrinfo.
#include <netdb.h>

#include "host_resolver.h"
#include "socket_address.h"

THostResolver SystemResolver() {
  return [](const std::string& host, TAddressFamily family) -> std::optional<TIpAddress> {
    addrinfo hints{};
    hints.ai_family = SystemFamily(family);
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
      return std::nullopt;
    }
    const TIpAddress first = IpAddressOf(CopySocketAddress(result->ai_addr, result->ai_addrlen));
    freeaddrinfo(result);
    return first;
  };
}
