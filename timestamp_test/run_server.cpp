#include "run_server.h"

#include "server_version.h"

TRunServer::TRunServer(std::string role, IVersionLabel& versionLabel, const THostResolver& resolver,
                       std::size_t historyLength)
    : Role(std::move(role)), VersionLabel(versionLabel), Link(resolver, historyLength) {}

template <typename TAction>
void TRunServer::Named(TAction&& action) {
  try {
    action();
  } catch (ESocketError& error) {
    error.NameServer(Role, HostAndNtpAddress());
    throw;
  }
}

std::string TRunServer::HostAndNtpAddress() const {
  const TUdpClient& client = Link.Client();
  if (!Link.Nts() || (client.Host() == HostText && client.Port() == TUdpClient::DefaultPort)) {
    return HostText;
  }
  const bool ipv6 = client.Host().find(':') != std::string::npos;
  const std::string address = ipv6 ? "[" + client.Host() + "]" : client.Host();
  return HostText + " (NTP at " + address + ":" + std::to_string(client.Port()) + ")";
}

void TRunServer::StartLink() {
  Link.Start(HostText);
}

void TRunServer::Prepare() {
  Link.PrepareRequest();
  Named([&] {
    TUdpClient& client = Link.Client();
    if (client.Connected()) return;
    client.Connect();
    VersionLabel.SetVersion(GetServerVersion(client));
    VersionLabel.RepaintNow();
  });
}

int TRunServer::Ask(const TPacketBuffer& request, int waitMs) {
  int length = 0;
  Named([&] {
    length = Kind == TExchangeKind::InterleavedPair ? PairExchange.Ask(Link, ReplyBuffer, waitMs)
                                                    : Link.Transact(request, ReplyBuffer, waitMs);
  });
  const bool pair = Kind == TExchangeKind::InterleavedPair;
  Sent = pair ? PairExchange.FirstSent() : Link.LastRequestSent();
  Times = pair ? PairExchange.FirstTimes() : Link.LastTimes();
  return length;
}
