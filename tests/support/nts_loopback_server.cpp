#include "nts_loopback_server.h"

#include <atomic>
#include <memory>

#include "ke_records.h"
#include "nts_server_codec.h"

using namespace nts;

std::vector<TKeRecordPlan> KeRecordsNaming(const std::string& address, int port) {
  std::vector<TKeRecordPlan> records = GoodKeRecords();
  const std::vector<std::uint8_t> portBody{static_cast<std::uint8_t>(port >> 8),
                                           static_cast<std::uint8_t>(port)};
  records.insert(records.end() - 1, {{true, RecordNtpServer, {address.begin(), address.end()}},
                                     {true, RecordNtpPort, portBody}});
  return records;
}

std::vector<std::uint8_t> AuthenticReply(const TNtsRequest& request) {
  const TNtsRequestView view = ReadNtsRequest(request.Bytes, request.Keys);
  return BuildNtsReply(request.Bytes, request.Keys, {.Cookies = 1 + view.Placeholders});
}

TNtsScript AlwaysAuthentic() {
  return [](const TNtsRequest& request) {
    return std::vector<std::vector<std::uint8_t>>{AuthenticReply(request)};
  };
}

TNtsLoopbackServer::TNtsLoopbackServer(const TTestCertificate& certificate,
                                       const std::string& ntpAddress, TNtsScript script)
    : Ntp(std::make_unique<TNtpResponder>(ntpAddress)),
      Ke("127.0.0.1", {.Certificate = certificate,
                       .Response = KeResponse(KeRecordsNaming(ntpAddress, Ntp->Port()))}) {
  auto count = std::make_shared<std::atomic<int>>(0);
  Ntp->SetNtpRule([this, count, script = std::move(script)](const TReceivedRequest& received) {
    const std::vector<TNtsKeys> keys = Ke.ExportedKeys();
    TResponderAction action;
    if (!keys.empty()) action.Datagrams = script({(*count)++, received.Bytes, keys.back()});
    return action;
  });
}
