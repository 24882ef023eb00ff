#pragma once
// One server's side of the exchange: its UDP client and the stamps of the requests it sent.
// Every request of a call, whatever the kind of exchange (exchange_kind.h), goes onto the wire
// and its reply comes off it through Transact: the place where a request would be sealed and
// its reply opened.
#include "nts_link.h"
#include "reply_receive.h"
#include "request_history.h"
#include "udp_client.h"

class TServerLink {
 public:
  // Keeps the stamps of the last historyLength stamps sent (each request leaves its Transmit
  // Timestamp and, when set, its Receive field).
  TServerLink(TUdpClient& client, std::size_t historyLength);

  // Sends the request in sendBuffer as one datagram and receives the reply that names it into
  // receiveBuffer, dropping late replies to earlier requests (ReceiveReply). Returns the length
  // received, 0 when no datagram came within waitMs (receiveBuffer then keeps what it held).
  // With NTS on, the request goes out sealed and only its authentic reply is taken.
  int Transact(const TPacketBuffer& sendBuffer, TPacketBuffer& receiveBuffer, int waitMs);

  // NTS on this link from now on (nts_link.h); null: plain requests.
  void SetNts(TNtsLink* nts) { Nts = nts; }

 private:
  TUdpClient& Client;
  TNtsLink* Nts = nullptr;
  TRequestHistory Sent;
};
