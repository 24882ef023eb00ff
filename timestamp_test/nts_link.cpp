#include "nts_link.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include "nts_module.h"

namespace {

std::string UtcText(std::chrono::sys_seconds time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

}  // namespace

struct TNtsLink::TSessionState {
  explicit TSessionState(const TNtsExchangeRequest& request) : Session(request) {}
  TNtsClientSession Session;
  TNtsDatagram Request{};
  TNtsDatagram Reply{};
};

TNtsLink::TNtsLink(TNtsLinkOptions options) : Options(std::move(options)) {}

TNtsLink::~TNtsLink() = default;

void TNtsLink::Start(const std::string& host) {
  Host = host;
  RunStart = std::chrono::steady_clock::now();
  LastSent = false;
  Facts = {};
  ReKeyDue = false;
  Session.reset();
  SpentCookiesReceived = 0;
  SpentCookiesUsed = 0;
  KeyExchange();
}

void TNtsLink::KeyExchange() {
  // The spent session's counts stay in the report.
  if (Session) {
    // Key exchange k of the run begins no earlier than k seconds into it.
    std::this_thread::sleep_until(RunStart + std::chrono::seconds(Facts.ReKeys + 1));
    SpentCookiesReceived += Session->Session.Counts().CookiesReceived;
    SpentCookiesUsed += Session->Session.Counts().CookiesSpent;
    ++Facts.ReKeys;
  }
  try {
    Session = std::make_unique<TSessionState>(TNtsExchangeRequest{
        Host, Options.KePort, Options.CaFile, DefaultNtsKeTimeoutMs, Options.Resolver});
  } catch (const ENtsExchangeFailed& e) {
    if (Facts.ReKeys == 0) Facts.KeyExchangeFailure = e.Cause();
    throw;
  }
  const TNtsExchangeFacts exchange = Session->Session.Exchange();
  if (Facts.ReKeys > 0) return;
  Facts.KeyExchangeDone = true;
  Facts.KeyExchangeMs = exchange.DurationMs;
  Facts.NtpHost = exchange.NtpHost;
  Facts.NtpPort = exchange.NtpPort;
  Facts.Aead = exchange.Aead;
  Facts.CertificateSubject = exchange.CertificateSubject;
  Facts.CertificateIssuer = exchange.CertificateIssuer;
  Facts.CertificateNotAfter = UtcText(exchange.CertificateNotAfter);
  Facts.CertificateNotAfterUnix = exchange.CertificateNotAfter.time_since_epoch().count();
  Facts.CertificateDaysLeft = exchange.CertificateDaysLeft;
}

void TNtsLink::PrepareRequest() {
  const bool poolEmpty = Session->Session.Counts().Cookies == 0;
  if ((ReKeyDue || poolEmpty) && Facts.ReKeys + 1 < MaxNtsKeyExchanges) {
    KeyExchange();
    ReKeyDue = false;
  }
}

int TNtsLink::Transact(TUdpClient& client, const TNTPPacket& request, TPacketBuffer& reply,
                       int waitMs) {
  using namespace std::chrono;
  PrepareRequest();
  TNtsClientSession& session = Session->Session;
  LastSent = session.Counts().Cookies > 0;
  if (!LastSent) {
    ++Facts.NotSent;
    return 0;
  }
  const std::size_t length = session.SealRequest(request, Session->Request);
  client.SendBuffer({Session->Request.data(), length});

  const auto deadline = steady_clock::now() + milliseconds(waitMs);
  int waitLeft = waitMs;
  while (true) {
    const int received = client.ReceiveDatagram(Session->Reply, waitLeft);
    if (received == TUdpClient::NoDatagram) return 0;
    // A datagram longer than the buffer is no reply of this session: dropped with the others.
    const auto size = static_cast<std::size_t>(received);
    TNTPPacket header;
    const TNtsReplyCheck check = size > Session->Reply.size()
                                     ? TNtsReplyCheck::Malformed
                                     : session.OpenReply({Session->Reply.data(), size}, header);
    if (check == TNtsReplyCheck::Authentic) {
      ++Facts.AuthenticReplies;
      std::memcpy(reply.data(), &header, NTPPacketSize);
      return NTPPacketSize;
    }
    if (check == TNtsReplyCheck::NtsNak) {
      ++Facts.NtsNaks;
      ReKeyDue = true;
      return 0;
    }
    ++Facts.AuthFailures;
    // Whole milliseconds that are left, rounded down: the wait never grows.
    waitLeft =
        static_cast<int>(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
    if (waitLeft <= 0) return 0;
  }
}

TNtsLinkReport TNtsLink::Report() const {
  TNtsLinkReport report = Facts;
  report.CookiesReceived = SpentCookiesReceived;
  report.CookiesUsed = SpentCookiesUsed;
  if (Session) {
    report.CookiesReceived += Session->Session.Counts().CookiesReceived;
    report.CookiesUsed += Session->Session.Counts().CookiesSpent;
  }
  return report;
}
