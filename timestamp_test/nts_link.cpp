#include "nts_link.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>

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
    SpentCookiesReceived += Session->Session.Counts().CookiesReceived;
    SpentCookiesUsed += Session->Session.Counts().CookiesSpent;
    ++Facts.ReKeys;
  }
  Session = std::make_unique<TSessionState>(TNtsExchangeRequest{
      Host, Options.KePort, Options.CaFile, DefaultNtsKeTimeoutMs, Options.Resolver});
  const TNtsExchangeFacts exchange = Session->Session.Exchange();
  if (Facts.ReKeys > 0) return;
  Facts.KeyExchangeMs = exchange.DurationMs;
  Facts.NtpHost = exchange.NtpHost;
  Facts.NtpPort = exchange.NtpPort;
  Facts.Aead = exchange.Aead;
  Facts.CertificateSubject = exchange.CertificateSubject;
  Facts.CertificateIssuer = exchange.CertificateIssuer;
  Facts.CertificateNotAfter = UtcText(exchange.CertificateNotAfter);
  Facts.CertificateDaysLeft = exchange.CertificateDaysLeft;
}

int TNtsLink::Transact(TUdpClient& client, const TNTPPacket& request, TPacketBuffer& reply,
                       int waitMs) {
  using namespace std::chrono;
  // A fresh key exchange after an NTS NAK, or when eight replies in a row were lost and the
  // pool ran dry: once per run at most. Without a cookie no request can go out.
  const bool poolEmpty = Session->Session.Counts().Cookies == 0;
  if ((ReKeyDue || poolEmpty) && Facts.ReKeys == 0) KeyExchange();
  ReKeyDue = false;
  TNtsClientSession& session = Session->Session;
  if (session.Counts().Cookies == 0) return 0;
  const std::size_t length = session.SealRequest(request, Session->Request);
  client.SendBuffer({Session->Request.data(), length});

  const auto deadline = steady_clock::now() + milliseconds(waitMs);
  int waitLeft = waitMs;
  while (true) {
    const int received = client.ReceiveBuffer(Session->Reply, waitLeft);
    if (received == 0) return 0;
    TNTPPacket header;
    const TNtsReplyCheck check =
        session.OpenReply({Session->Reply.data(), static_cast<std::size_t>(received)}, header);
    if (check == TNtsReplyCheck::Authentic || check == TNtsReplyCheck::NtsNak) {
      if (check == TNtsReplyCheck::Authentic) ++Facts.AuthenticReplies;
      if (check == TNtsReplyCheck::NtsNak) {
        ++Facts.NtsNaks;
        ReKeyDue = true;
      }
      std::memcpy(reply.data(), &header, NTPPacketSize);
      return NTPPacketSize;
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
