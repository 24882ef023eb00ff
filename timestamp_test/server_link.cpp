#include "server_link.h"

TServerLink::TServerLink(TUdpClient& client, std::size_t historyLength)
    : Client(client), Sent(historyLength) {}

int TServerLink::Transact(const TPacketBuffer& sendBuffer, TPacketBuffer& receiveBuffer,
                          int waitMs) {
  const TNTPPacket request = PacketOf(sendBuffer);
  if (Nts) return Nts->Transact(Client, request, receiveBuffer, waitMs);
  Client.SendBuffer(sendBuffer);
  Sent.Remember(request.TransmitTimestamp);
  if (request.ReceiveTimestamp != TNTPTimestamp{}) Sent.Remember(request.ReceiveTimestamp);
  return ReceiveReply(Client, receiveBuffer, request, Sent, waitMs);
}
