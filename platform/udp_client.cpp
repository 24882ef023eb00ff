#include "udp_client.h"

#include "socket_address.h"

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

int TUdpClient::LocalPort() const {
  if (Socket == NoSocket) return 0;
  TSocketAddress local;
  local.Size = sizeof local.Storage;
  if (::getsockname(Socket, local.Get(), &local.Size) != 0) return 0;
  return PortOf(local);
}

int TUdpClient::ReceiveBuffer(std::span<std::uint8_t> buffer, int timeoutMs) {
  const int length = ReceiveDatagram(buffer, timeoutMs);
  if (length == NoDatagram) return 0;
  if (static_cast<std::size_t>(length) > buffer.size()) {
    ThrowSocketError(SocketErrorMessageTooLong);
  }
  return length;
}

void TUdpClient::ApplyKernelStamps() {
  SendsStamped = 0;
  SendStamp.reset();
  ReceiveStamp.reset();
  SendStampsGiven = Socket != NoSocket && AskSocketForStamps();
}

void TUdpClient::SetKernelStamps(bool on) {
  StampsWanted = on;
  ApplyKernelStamps();
}

std::optional<TClockReading> TUdpClient::LastSendStamp() {
  if (!SendStamp) TakeSendStamps();
  return SendStamp;
}
