// The system's resolver on GetAddrInfoW.
#include "host_resolver.h"
#include "socket_address.h"
#include "wide_text.h"
#include "winsock_start.h"

THostResolver SystemResolver() {
  return [](const std::string& host, TAddressFamily family) -> std::optional<TIpAddress> {
    StartWinsock();
    ADDRINFOW hints{};
    hints.ai_family = SystemFamily(family);
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* result = nullptr;
    if (GetAddrInfoW(WideFromUtf8(host).c_str(), nullptr, &hints, &result) != 0 ||
        result == nullptr) {
      return std::nullopt;
    }
    const TIpAddress first = IpAddressOf(CopySocketAddress(result->ai_addr, result->ai_addrlen));
    FreeAddrInfoW(result);
    return first;
  };
}
