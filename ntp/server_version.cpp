#include "server_version.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "ansi_text.h"
#include "control_reply.h"

namespace {

constexpr std::string_view VersionMarker = "version=\"";

}  // namespace

std::string ScanServerVersion(std::span<const std::uint8_t> reply) {
  return ScanVersionVariable(ControlData(reply));
}

std::string ScanVersionVariable(std::span<const std::uint8_t> data) {
  const auto marker = std::search(
      data.begin(), data.end(), VersionMarker.begin(), VersionMarker.end(),
      [](std::uint8_t byte, char letter) { return byte == static_cast<std::uint8_t>(letter); });
  if (marker == data.end()) return {};

  std::string version;
  std::size_t characters = 0;
  for (auto byte = marker + VersionMarker.size(); byte != data.end(); ++byte) {
    if (*byte == '"') break;
    AppendAnsiCodePageAsUtf8(*byte, version);
    if (++characters >= MaxVersionLength) break;
  }
  return version;
}

std::string GetServerVersion(TUdpClient& client) {
  using namespace std::chrono;
  client.SendBuffer(VersionRequest);
  const auto deadline = steady_clock::now() + milliseconds(VersionReplyWaitMs);
  int waitLeft = VersionReplyWaitMs;
  TControlReply reply;
  std::array<std::uint8_t, VersionReplyBufferSize> datagram;
  while (waitLeft > 0) {
    const int received = client.ReceiveBuffer(datagram, waitLeft);
    if (received <= 0) break;
    if (reply.Add(std::span(datagram).first(static_cast<std::size_t>(received)))) break;
    // Whole milliseconds that are left, rounded down: the wait never grows.
    waitLeft =
        static_cast<int>(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
  }
  return ScanVersionVariable(reply.Data());
}
