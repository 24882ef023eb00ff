#include "server_link.h"

#include "clocks.h"

TServerLink::TServerLink(const THostResolver& resolver, std::size_t historyLength)
    : UdpClient(resolver), Sent(historyLength) {
  UdpClient.SetKernelStamps(true);
}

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
  const TClockReading userSend = ReadUtcClock();
  int length;
  if (NtsLink) {
    length = NtsLink->Transact(UdpClient, request, receiveBuffer, waitMs);
  } else {
    UdpClient.SendBuffer(sendBuffer);
    Sent.Remember(request.TransmitTimestamp);
    if (request.ReceiveTimestamp != TNTPTimestamp{}) Sent.Remember(request.ReceiveTimestamp);
    length = ReceiveReply(UdpClient, receiveBuffer, request, Sent, waitMs);
  }
  const TClockReading userReceive = ReadUtcClock();
  // A request that did not go out (NTS without a cookie) has no stamp of its own.
  Times = ChooseClientTimes(userSend, userReceive,
                            LastRequestSent() ? UdpClient.LastSendStamp() : std::nullopt,
                            length > 0 ? UdpClient.LastReceiveStamp() : std::nullopt);
  return length;
}
