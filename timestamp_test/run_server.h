#pragma once
// One server of a run: its link (UDP client, request history, NTS), the kind of exchange it is
// asked with, the host as typed, its version label and the reply its calls keep. A run holds
// two, the reference and the test server; anything that asks many servers holds one each.
// Every step of a call that meets the server goes through here, and a socket error on its way
// out names the server.
#include <cstddef>
#include <optional>
#include <string>

#include "exchange_kind.h"
#include "host_resolver.h"
#include "nts_link.h"
#include "pair_exchange.h"
#include "reply_rules.h"
#include "server_link.h"
#include "ui_sinks.h"

class TRunServer {
 public:
  // role names the server in errors ("reference server", "test server"); the link keeps the
  // stamps of the last historyLength requests (server_link.h).
  TRunServer(std::string role, IVersionLabel& versionLabel, const THostResolver& resolver,
             std::size_t historyLength);

  // The NTP port (123 unless set); with NTS, the key exchange says it.
  void SetPort(int port) { Link.SetPort(port); }
  // How the server is asked (plain unless set).
  void SetExchange(TExchangeKind kind) { Kind = kind; }
  TExchangeKind Exchange() const { return Kind; }
  // NTS for the server (off unless set), whatever its kind of exchange (server_link.h).
  void SetNts(std::optional<TNtsLinkOptions> options) { Link.SetNts(std::move(options)); }
  // What NTS did in the last run; null for a server without it.
  const TNtsLink* Nts() const { return Link.Nts(); }

  // The host as typed, for the next run; nothing goes on the wire.
  void SetHost(const std::string& host) { HostText = host; }
  const std::string& Host() const { return HostText; }
  // The host as typed and, after a key exchange that sent NTP to another address or port,
  // that address: "ntp.example.net (NTP at 192.0.2.7:123)". Raw text from outside: a front
  // end makes it printable.
  std::string HostAndNtpAddress() const;
  // The run's start on the wire: the link's start (with NTS, the key exchange).
  void StartLink();
  // Before a call's requests: the link's fresh key exchange when one is due (NTS), and a
  // connection where NTP goes when there is none, which shows the server's version on its label.
  void Prepare();
  // The call's exchange of the server's kind: request is the call's plain request; an
  // interleaved pair makes its own. Returns the reply's length as TServerLink::Transact does;
  // the reply (or the one kept from before) is in Reply().
  int Ask(const TPacketBuffer& request, int waitMs);

  // Whether the last Ask sent its request (A of a pair): with NTS, not once the run's key
  // exchanges are used up and the pool is empty.
  bool RequestSent() const { return Sent; }
  // The client's times of the last Ask's request (A of a pair) and its reply.
  const TClientTimes& ClientTimes() const { return Times; }
  // The kernel's stamps of the client's times (on unless set; Linux only).
  void SetKernelStamps(bool on) { Link.SetKernelStamps(on); }

  const TPacketBuffer& Reply() const { return ReplyBuffer; }
  // The last interleaved pair; only for a server asked with pairs.
  TPairRecord Pair() const { return PairExchange.Record(); }

 private:
  // Runs action; a socket error on its way out names the server.
  template <typename TAction>
  void Named(TAction&& action);

  std::string Role;
  IVersionLabel& VersionLabel;
  TServerLink Link;
  TExchangeKind Kind = TExchangeKind::Plain;
  TPairExchange PairExchange;
  std::string HostText = TUdpClient::DefaultHost;
  // The last datagram the server's client took, across calls and runs (zeros before the first).
  TPacketBuffer ReplyBuffer{};
  bool Sent = false;
  TClientTimes Times;
};
