// The NTS module's functions over the client's C++ parts: a session owns its key exchange's
// result, so that the texts it hands out live as long as it does. No exception leaves them.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "ke_client.h"
#include "nts_error.h"
#include "nts_module_interface.h"
#include "nts_session.h"

struct nts::TNtsModuleSession {
  explicit TNtsModuleSession(TNtsKeResult exchange)
      : Exchange(std::move(exchange)),
        NotAfter(Exchange.Certificate.NotAfter.time_since_epoch().count()),
        Session(Exchange) {}
  TNtsKeResult Exchange;
  std::int64_t NotAfter;
  TNtsSession Session;
  TNtsDatagram Request{};
};

namespace nts {

namespace {

void CopyText(const std::string& text, char* error, std::size_t errorSize) {
  if (errorSize == 0) return;
  const std::size_t size = std::min(text.size(), errorSize - 1);
  std::memcpy(error, text.data(), size);
  error[size] = '\0';
}

THostResolver ResolverOf(TNtsResolve resolve, const void* context) {
  return [resolve, context](const std::string& host,
                            TAddressFamily family) -> std::optional<TIpAddress> {
    TIpAddress address;
    address.Family = family;
    const int familyCode = family == TAddressFamily::IPv4 ? 0 : 1;
    if (resolve(context, host.c_str(), familyCode, address.Bytes.data(), &address.ScopeId) == 0) {
      return std::nullopt;
    }
    return address;
  };
}

TNtsModuleSession* KeyExchange(const TNtsKeRequest* request, char* error, std::size_t errorSize,
                               char* cause, std::size_t causeSize) {
  try {
    return new TNtsModuleSession(
        RunNtsKeyExchange({request->Host, request->Port, request->CaFile, request->TimeoutMs,
                           ResolverOf(request->Resolve, request->ResolveContext)}));
  } catch (const ENtsError& e) {
    CopyText(e.what(), error, errorSize);
    CopyText(e.Cause(), cause, causeSize);
  } catch (const std::exception& e) {
    CopyText(e.what(), error, errorSize);
    CopyText(e.what(), cause, causeSize);
  } catch (...) {
    CopyText("NTS key exchange failed", error, errorSize);
    CopyText("NTS key exchange failed", cause, causeSize);
  }
  return nullptr;
}

void Facts(const TNtsModuleSession* session, TNtsKeFacts* facts) {
  const TNtsKeResult& exchange = session->Exchange;
  *facts = {exchange.DurationMs,
            exchange.NtpHost.c_str(),
            exchange.NtpPort,
            exchange.Aead,
            exchange.Certificate.Subject.c_str(),
            exchange.Certificate.Issuer.c_str(),
            session->NotAfter,
            exchange.Certificate.DaysLeft};
}

void Tally(const TNtsModuleSession* session, TNtsSessionTally* tally) {
  const TNtsSessionCounts& counts = session->Session.Counts();
  *tally = {static_cast<int>(session->Session.Cookies().Size()), counts.CookiesSpent,
            counts.CookiesReceived};
}

std::size_t SealRequest(TNtsModuleSession* session, const std::uint8_t* header,
                        std::uint8_t* datagram, std::size_t capacity, char* error,
                        std::size_t errorSize) {
  try {
    if (capacity < NtsDatagramCapacity) {
      CopyText("NTS request buffer too small", error, errorSize);
      return 0;
    }
    TNTPPacket packet;
    std::memcpy(&packet, header, NTPPacketSize);
    const std::size_t size = session->Session.SealRequest(packet, session->Request);
    std::memcpy(datagram, session->Request.data(), size);
    return size;
  } catch (const std::exception& e) {
    CopyText(e.what(), error, errorSize);
  } catch (...) {
    CopyText("NTS request cannot be sealed", error, errorSize);
  }
  return 0;
}

int OpenReply(TNtsModuleSession* session, const std::uint8_t* datagram, std::size_t size,
              std::uint8_t* header) {
  try {
    TNTPPacket packet;
    const TNtsReplyCheck check = session->Session.OpenReply({datagram, size}, packet);
    if (check == TNtsReplyCheck::Authentic || check == TNtsReplyCheck::NtsNak) {
      std::memcpy(header, &packet, NTPPacketSize);
    }
    return static_cast<int>(check);
  } catch (...) {
    return static_cast<int>(TNtsReplyCheck::Malformed);
  }
}

void Close(TNtsModuleSession* session) {
  delete session;
}

}  // namespace

const TNtsModuleFunctions& NtsModuleFunctions() {
  static const TNtsModuleFunctions functions{KeyExchange, Facts,     Tally,
                                             SealRequest, OpenReply, Close};
  return functions;
}

}  // namespace nts
