// The UDP client's socket calls on Winsock. Error numbers are Winsock's own: host not found
// (11001), connection reset (10054, port unreachable) and message too long (10040) come
// straight from the system.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "socket_address.h"
#include "socket_errors.h"
#include "udp_client.h"
#include "wide_text.h"

namespace {

[[noreturn]] void ThrowLastError() {
  ThrowSocketError(WSAGetLastError());
}

// Winsock must be started before its first use in the process; it stays started until exit.
void StartWinsock() {
  static const int result = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (result != 0) ThrowSocketError(result);
}

}  // namespace

std::string SystemSocketErrorText(int errorCode) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  std::string result = Utf8FromWide(text);
  LocalFree(buffer);
  return result;
}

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
  if (ready == 0) return 0;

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

int TUdpClient::LocalPort() const {
  if (Socket == NoSocket) return 0;
  TSocketAddress local;
  local.Size = sizeof local.Storage;
  if (::getsockname(Socket, local.Get(), &local.Size) != 0) return 0;
  return PortOf(local);
}
