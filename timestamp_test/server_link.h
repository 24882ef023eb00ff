#pragma once
// One server's side of the wire: its UDP client, the stamps of the requests it sent and, when
// asked, NTS. Every request of a call, whatever the kind of exchange (exchange_kind.h), goes
// onto the wire and its reply comes off it through Transact: the place where a request is
// sealed and its reply opened. Start, at a run's start, says where NTP goes: the host and
// port as set or, with NTS, where the key exchange with the host says. Transact also takes the
// client's own times of the request and its reply (client_times.h).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "client_times.h"
#include "host_resolver.h"
#include "nts_link.h"
#include "reply_receive.h"
#include "request_history.h"
#include "udp_client.h"

class TServerLink {
 public:
  // Keeps the last historyLength stamps sent (each request leaves its Transmit Timestamp and,
  // when set, its Receive field).
  TServerLink(const THostResolver& resolver, std::size_t historyLength);

  // The NTP port of a link without NTS (123 unless set).
  void SetPort(int port) { Port = port; }
  // NTS on this link from the next Start on (nts_link.h); none: plain requests. Throws
  // std::logic_error in a build without NTS.
  void SetNts(std::optional<TNtsLinkOptions> options);
  // What NTS did in the last run; null for a link without it.
  const TNtsLink* Nts() const { return NtsLink.get(); }

  // A run's start with host as typed: with NTS, a key exchange with it (which throws
  // ENtsExchangeFailed when it fails); then the client is pointed where NTP goes, connected or not.
  void Start(const std::string& host);

  // The client, pointed where NTP goes; the caller connects it.
  TUdpClient& Client() { return UdpClient; }
  const TUdpClient& Client() const { return UdpClient; }

  // Before a call's requests, ahead of its clock readings: with NTS, a fresh key exchange when
  // one is due (nts_link.h).
  void PrepareRequest() {
    if (NtsLink) NtsLink->PrepareRequest();
  }

  // Sends the request in sendBuffer as one datagram and receives the reply that names it into
  // receiveBuffer, dropping late replies to earlier requests (ReceiveReply). Returns the length
  // received, 0 when no datagram came within waitMs (receiveBuffer then keeps what it held).
  // With NTS on, the request goes out sealed and only its authentic reply is taken; without a
  // cookie it does not go out at all.
  int Transact(const TPacketBuffer& sendBuffer, TPacketBuffer& receiveBuffer, int waitMs);
  // Whether the last Transact sent its request.
  bool LastRequestSent() const { return !NtsLink || NtsLink->LastRequestSent(); }
  // The client's times of the last Transact's request and reply; the receive time means
  // nothing when no reply came.
  const TClientTimes& LastTimes() const { return Times; }
  // The kernel's stamps of the requests and replies (on unless set; Linux only).
  void SetKernelStamps(bool on) { UdpClient.SetKernelStamps(on); }

 private:
  TUdpClient UdpClient;
  int Port = TUdpClient::DefaultPort;
  std::unique_ptr<TNtsLink> NtsLink;
  TRequestHistory Sent;
  TClientTimes Times;
};
