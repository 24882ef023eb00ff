#include "udp_client.h"

#include "error_text.h"
#include "socket_errors.h"

std::string SocketErrorText(int errorCode) {
  switch (errorCode) {
    case SocketErrorHostNotFound:
      return "Host not found.";
    case SocketErrorConnectionReset:
      return "Connection reset by peer.";
    case SocketErrorMessageTooLong:
      return "Message too long.";
    default:
      return SystemSocketErrorText(errorCode);
  }
}

void ThrowSocketError(int errorCode) {
  throw ESocketError(errorCode, SocketErrorText(errorCode));
}

ESocketError::ESocketError(int errorCode, const std::string& text)
    : std::runtime_error(SocketErrorMessage(errorCode, text)), Code(errorCode), ErrorText(text) {}

void ESocketError::NameServer(const std::string& server, const std::string& host) {
  ServerName = server;
  HostText = host;
}

TUdpClient::TUdpClient(THostResolver resolver) : Resolver(std::move(resolver)) {
  OpenSocket(TAddressFamily::IPv4);
}

TUdpClient::~TUdpClient() {
  CloseSocket();
}

void TUdpClient::SetHost(const std::string& host) {
  if (host == HostText) return;
  Disconnect();
  HostText = host;
}

void TUdpClient::Disconnect() {
  if (IsConnected) CloseSocket();
}

void TUdpClient::Connect() {
  Disconnect();
  const std::optional<TIpAddress> address = ResolveHost(HostText, Resolver);
  if (!address) ThrowSocketError(SocketErrorHostNotFound);
  if (Socket != NoSocket && SocketFamily != address->Family) CloseSocket();
  if (Socket == NoSocket) OpenSocket(address->Family);
  ConnectSocket(*address);
  IsConnected = true;
}

int TUdpClient::ReceiveBuffer(std::span<std::uint8_t> buffer, int timeoutMs) {
  const int length = ReceiveDatagram(buffer, timeoutMs);
  if (static_cast<std::size_t>(length) > buffer.size()) {
    ThrowSocketError(SocketErrorMessageTooLong);
  }
  return length;
}
