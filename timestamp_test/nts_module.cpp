#include "nts_module.h"

#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "ntpprobe_version.h"
#include "nts_link.h"
#include "shared_module.h"

// Defined only in a program that links the NTS client itself (see nts/nts_in_process.cpp).
extern "C" [[gnu::weak]] const nts::TNtsModuleFunctions* NtpprobeInProcessNtsFunctions();

namespace {

constexpr const char* NtsModuleMissingText = "NTS needs the NTS module " NTPPROBE_NTS_MODULE_FILE
                                             ", which the package ntpprobe-cli installs";

struct TLoadedModule {
  const nts::TNtsModuleFunctions* Functions = nullptr;
  std::string Problem;  // when Functions is none
};

// Beside the program in the build tree; in the package's private library folder when
// installed.
TLoadedModule LoadNtsModule() {
  if (NtpprobeInProcessNtsFunctions) return {NtpprobeInProcessNtsFunctions(), {}};
  const std::string path = FindBesideExecutable(
      {NTPPROBE_NTS_MODULE_FILE, NTPPROBE_NTS_MODULE_DIR "/" NTPPROBE_NTS_MODULE_FILE});
  if (path.empty()) return {nullptr, NtsModuleMissingText};
  try {
    const TSharedModule module(path);
    // Only a module of this program's interface version may be called: another one's
    // functions may take other arguments.
    const auto version =
        reinterpret_cast<nts::TNtsModuleVersion>(module.Symbol(nts::NtsModuleVersionSymbol));
    if (version == nullptr) return {nullptr, "Cannot load the NTS module: " + path + " is not one"};
    if (const int found = version(); found != nts::NtsModuleInterfaceVersion) {
      return {nullptr,
              "The NTS module " + path + " has interface version " + std::to_string(found) +
                  ", not " + std::to_string(nts::NtsModuleInterfaceVersion) +
                  ": install the package ntpprobe-cli of version " + NtpprobeVersion + " again"};
    }
    const auto entry =
        reinterpret_cast<nts::TNtsModuleEntry>(module.Symbol(nts::NtsModuleEntrySymbol));
    if (entry == nullptr) return {nullptr, "Cannot load the NTS module: " + path + " is not one"};
    return {entry(), {}};
  } catch (const std::runtime_error& e) {
    return {nullptr, std::string("Cannot load the NTS module: ") + e.what()};
  }
}

const TLoadedModule& NtsModule() {
  static const TLoadedModule module = LoadNtsModule();
  return module;
}

const nts::TNtsModuleFunctions& FunctionsOrThrow() {
  const TLoadedModule& module = NtsModule();
  if (module.Functions == nullptr) throw std::runtime_error(module.Problem);
  return *module.Functions;
}

// No exception may cross the module's interface: a resolver that fails found no address.
int Resolve(const void* context, const char* host, int family, std::uint8_t* address,
            std::uint32_t* scopeId) {
  const auto& resolver = *static_cast<const THostResolver*>(context);
  std::optional<TIpAddress> found;
  try {
    found = resolver(host, family == 0 ? TAddressFamily::IPv4 : TAddressFamily::IPv6);
  } catch (...) {
    return 0;
  }
  if (!found) return 0;
  std::memcpy(address, found->Bytes.data(), found->Bytes.size());
  *scopeId = found->ScopeId;
  return 1;
}

}  // namespace

std::string NtsModuleProblem() {
  return NtsModule().Problem;
}

TNtsClientSession::TNtsClientSession(const TNtsExchangeRequest& request)
    : Functions(FunctionsOrThrow()) {
  const nts::TNtsKeRequest plain{request.Host.c_str(), request.Port, request.CaFile.c_str(),
                                 request.TimeoutMs,    Resolve,      &request.Resolver};
  std::array<char, 512> error{};
  std::array<char, 512> cause{};
  Session = Functions.KeyExchange(&plain, error.data(), error.size(), cause.data(), cause.size());
  if (Session == nullptr) throw ENtsExchangeFailed(error.data(), cause.data());
}

TNtsClientSession::~TNtsClientSession() {
  Functions.Close(Session);
}

TNtsExchangeFacts TNtsClientSession::Exchange() const {
  nts::TNtsKeFacts facts{};
  Functions.Facts(Session, &facts);
  return {facts.DurationMs,
          facts.NtpHost,
          facts.NtpPort,
          facts.Aead,
          facts.CertificateSubject,
          facts.CertificateIssuer,
          std::chrono::sys_seconds(std::chrono::seconds(facts.CertificateNotAfter)),
          facts.CertificateDaysLeft};
}

TNtsClientCounts TNtsClientSession::Counts() const {
  nts::TNtsSessionTally tally{};
  Functions.Tally(Session, &tally);
  return {tally.Cookies, tally.CookiesSpent, tally.CookiesReceived};
}

std::size_t TNtsClientSession::SealRequest(const TNTPPacket& header, TNtsDatagram& datagram) {
  std::array<char, 256> error{};
  const std::size_t size =
      Functions.SealRequest(Session, reinterpret_cast<const std::uint8_t*>(&header),
                            datagram.data(), datagram.size(), error.data(), error.size());
  if (size == 0) throw std::runtime_error(error.data());
  return size;
}

TNtsReplyCheck TNtsClientSession::OpenReply(std::span<const std::uint8_t> datagram,
                                            TNTPPacket& header) {
  return static_cast<TNtsReplyCheck>(Functions.OpenReply(Session, datagram.data(), datagram.size(),
                                                         reinterpret_cast<std::uint8_t*>(&header)));
}
