// The UDP client's socket calls on BSD sockets.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "socket_address.h"
#include "udp_client.h"

namespace {

// Port unreachable reaches a connected UDP socket as ECONNREFUSED; users of the client see
// it as "connection reset", as on Windows.
[[noreturn]] void ThrowErrno(int error) {
  ThrowSocketError(error == ECONNREFUSED ? SocketErrorConnectionReset : error);
}

}  // namespace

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
  if (ready == 0) return NoDatagram;

  // MSG_TRUNC makes recv report the datagram's real length, so an oversized one is seen.
  ssize_t length;
  do {
    length = ::recv(Socket, buffer.data(), buffer.size(), MSG_TRUNC);
  } while (length < 0 && errno == EINTR);
  if (length < 0) ThrowErrno(errno);
  return static_cast<int>(length);
}
