// The UDP client's socket calls on BSD sockets.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "socket_address.h"
#include "socket_errors.h"
#include "udp_client.h"

namespace {

// Port unreachable reaches a connected UDP socket as ECONNREFUSED; users of the client see
// it as "connection reset", as on Windows.
[[noreturn]] void ThrowErrno(int error) {
  ThrowSocketError(error == ECONNREFUSED ? SocketErrorConnectionReset : error);
}

}  // namespace

std::string SystemSocketErrorText(int errorCode) {
  return std::strerror(errorCode);
}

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

void TUdpClient::OpenSocket(TAddressFamily family) {
  Socket = ::socket(SystemFamily(family), SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) {
    Socket = NoSocket;
    ThrowErrno(errno);
  }
  SocketFamily = family;
  const TSocketAddress local = AnyAddress(family);
  if (::bind(Socket, local.Get(), local.Size) != 0) {
    const int error = errno;
    CloseSocket();
    ThrowErrno(error);
  }
}

void TUdpClient::CloseSocket() {
  if (Socket != NoSocket) ::close(Socket);
  Socket = NoSocket;
  IsConnected = false;
}

void TUdpClient::ConnectSocket(const TIpAddress& address) {
  const TSocketAddress peer = ToSocketAddress(address, static_cast<std::uint16_t>(PortNumber));
  if (::connect(Socket, peer.Get(), peer.Size) != 0) {
    ThrowErrno(errno);
  }
}

void TUdpClient::SendBuffer(std::span<const std::uint8_t> data) {
  ssize_t sent;
  do {
    sent = ::send(Socket, data.data(), data.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) ThrowErrno(errno);
}

int TUdpClient::ReceiveDatagram(std::span<std::uint8_t> buffer, int timeoutMs) {
  pollfd waitFor{Socket, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&waitFor, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);  // a signal restarts the full wait: bounded by callers
  if (ready < 0) ThrowErrno(errno);
  if (ready == 0) return 0;

  // MSG_TRUNC makes recv report the datagram's real length, so an oversized one is seen.
  ssize_t length;
  do {
    length = ::recv(Socket, buffer.data(), buffer.size(), MSG_TRUNC);
  } while (length < 0 && errno == EINTR);
  if (length < 0) ThrowErrno(errno);
  return static_cast<int>(length);
}

int TUdpClient::LocalPort() const {
  if (Socket == NoSocket) return 0;
  TSocketAddress local;
  local.Size = sizeof local.Storage;
  if (::getsockname(Socket, local.Get(), &local.Size) != 0) return 0;
  return PortOf(local);
}
