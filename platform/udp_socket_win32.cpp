// The UDP client's socket calls on Winsock, without kernel stamps. Error numbers are Winsock's own:
// host not found (11001), connection reset (10054, port unreachable) and message too long (10040)
// come straight from the system.
#include "windows_api.h"

#include "socket_address.h"
#include "udp_client.h"
#include "wide_text.h"
#include "winsock_start.h"

namespace {

[[noreturn]] void ThrowLastError() {
  ThrowSocketError(WSAGetLastError());
}

}  // namespace

void StartWinsock() {
  static const int result = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (result != 0) ThrowSocketError(result);
}

void TUdpClient::OpenSocket(TAddressFamily family) {
  StartWinsock();
  const SOCKET handle = ::socket(SystemFamily(family), SOCK_DGRAM, IPPROTO_UDP);
  if (handle == INVALID_SOCKET) ThrowLastError();
  Socket = handle;
  SocketFamily = family;
  const TSocketAddress local = AnyAddress(family);
  if (::bind(handle, local.Get(), local.Size) != 0) {
    const int error = WSAGetLastError();
    CloseSocket();
    ThrowSocketError(error);
  }
}

void TUdpClient::CloseSocket() {
  if (Socket != NoSocket) ::closesocket(Socket);
  Socket = NoSocket;
  IsConnected = false;
}

void TUdpClient::ConnectSocket(const TIpAddress& address) {
  const TSocketAddress peer = ToSocketAddress(address, static_cast<std::uint16_t>(PortNumber));
  if (::connect(Socket, peer.Get(), peer.Size) != 0) {
    ThrowLastError();
  }
}

// Winsock gives no software stamps of its own: the client's times are the caller's clock.
bool TUdpClient::AskSocketForStamps() {
  return false;
}

int TUdpClient::TakeSendStamps() {
  return 0;
}

void TUdpClient::SendBuffer(std::span<const std::uint8_t> data) {
  if (::send(Socket, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()),
             0) == SOCKET_ERROR) {
    ThrowLastError();
  }
}

int TUdpClient::ReceiveDatagram(std::span<std::uint8_t> buffer, int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Socket, &readable);
  timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int ready = ::select(0, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &wait);
  if (ready == SOCKET_ERROR) ThrowLastError();
  if (ready == 0) return NoDatagram;

  // A datagram longer than the buffer fills it and fails with WSAEMSGSIZE (10040); Winsock
  // does not tell its length, only that it was longer.
  const int length =
      ::recv(Socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
  if (length == SOCKET_ERROR) {
    if (WSAGetLastError() == WSAEMSGSIZE) return static_cast<int>(buffer.size()) + 1;
    ThrowLastError();
  }
  return length;
}
