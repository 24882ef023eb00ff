// A build without the NTS client (the Windows build): no NTS link can be made.
#include <stdexcept>
#include <utility>

#include "nts_link.h"

std::string NtsModuleProblem() {
  return "this build has no NTS";
}

struct TNtsLink::TSessionState {};

TNtsLink::TNtsLink(TNtsLinkOptions options) : Options(std::move(options)) {
  throw std::logic_error("this build has no NTS");
}

TNtsLink::~TNtsLink() = default;

void TNtsLink::Start(const std::string&) {}

void TNtsLink::PrepareRequest() {}

int TNtsLink::Transact(TUdpClient&, const TNTPPacket&, TPacketBuffer&, int) {
  return 0;
}

TNtsLinkReport TNtsLink::Report() const {
  return Facts;
}
