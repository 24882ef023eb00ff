#include "server_version.h"

#include <algorithm>
#include <string_view>

#include "ansi_text.h"
#include "ntp_definitions.h"

namespace {

constexpr std::size_t ControlHeaderSize = 12;
constexpr std::string_view VersionMarker = "version=\"";

}  // namespace

std::string ScanServerVersion(std::span<const std::uint8_t> reply) {
  if (reply.size() <= ControlHeaderSize) return {};
  // The data is the count field's number of bytes after the header, cut to what arrived.
  const std::size_t count = LoadBigEndian16(&reply[10]);
  const std::span<const std::uint8_t> data =
      reply.subspan(ControlHeaderSize, std::min(count, reply.size() - ControlHeaderSize));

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
  client.SendBuffer(VersionRequest);
  std::array<std::uint8_t, VersionReplyBufferSize> reply{};
  const int received = client.ReceiveBuffer(reply, VersionReplyWaitMs);
  if (received <= 0) return {};
  return ScanServerVersion(std::span(reply).first(static_cast<std::size_t>(received)));
}
