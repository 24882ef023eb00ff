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
    error.NameServer(Role, HostText);
    throw;
  }
}

void TRunServer::StartLink() {
  Link.Start(HostText);
}

void TRunServer::Prepare() {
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
  return length;
}
