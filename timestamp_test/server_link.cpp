#include "server_link.h"

TServerLink::TServerLink(const THostResolver& resolver, std::size_t historyLength)
    : UdpClient(resolver), Sent(historyLength) {}

void TServerLink::SetNts(std::optional<TNtsLinkOptions> options) {
  NtsLink = options ? std::make_unique<TNtsLink>(std::move(*options)) : nullptr;
}

void TServerLink::Start(const std::string& host) {
  std::string ntpHost = host;
  int ntpPort = Port;
  if (NtsLink) {
    NtsLink->Start(host);
    const TNtsLinkReport where = NtsLink->Report();
    ntpHost = where.NtpHost;
    ntpPort = where.NtpPort;
  }
  UdpClient.SetHost(ntpHost);
  if (UdpClient.Port() != ntpPort) {
    UdpClient.Disconnect();
    UdpClient.SetPort(ntpPort);
  }
}

int TServerLink::Transact(const TPacketBuffer& sendBuffer, TPacketBuffer& receiveBuffer,
                          int waitMs) {
  const TNTPPacket request = PacketOf(sendBuffer);
  if (NtsLink) return NtsLink->Transact(UdpClient, request, receiveBuffer, waitMs);
  UdpClient.SendBuffer(sendBuffer);
  Sent.Remember(request.TransmitTimestamp);
  if (request.ReceiveTimestamp != TNTPTimestamp{}) Sent.Remember(request.ReceiveTimestamp);
  return ReceiveReply(UdpClient, receiveBuffer, request, Sent, waitMs);
}
