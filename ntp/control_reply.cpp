#include "control_reply.h"

#include <algorithm>

#include "ntp_definitions.h"
#include "ntp_header.h"

namespace {

constexpr std::uint8_t MoreBit = 0x20;

bool IsControlFragment(std::span<const std::uint8_t> datagram) {
  return datagram.size() >= ControlHeaderSize && NTPMode(datagram[0]) == NTPModeControl;
}

bool HasMore(std::span<const std::uint8_t> datagram) {
  return (datagram[1] & MoreBit) != 0;
}

std::size_t OffsetOf(std::span<const std::uint8_t> datagram) {
  return LoadBigEndian16(&datagram[8]);
}

}  // namespace

std::span<const std::uint8_t> ControlData(std::span<const std::uint8_t> datagram) {
  if (datagram.size() <= ControlHeaderSize) return {};
  const std::size_t count = LoadBigEndian16(&datagram[10]);
  return datagram.subspan(ControlHeaderSize, std::min(count, datagram.size() - ControlHeaderSize));
}

bool TControlReply::Add(std::span<const std::uint8_t> datagram) {
  if (Complete()) return true;
  const bool fragment = IsControlFragment(datagram);
  if (Fragments.empty() && (!fragment || (!HasMore(datagram) && OffsetOf(datagram) == 0))) {
    const auto data = ControlData(datagram);
    Fragments.emplace(0, std::vector<std::uint8_t>(data.begin(), data.end()));
    Whole = true;
    return true;
  }
  if (!fragment || Fragments.size() >= MaxControlFragments) return false;
  const std::size_t offset = OffsetOf(datagram);
  const auto data = ControlData(datagram);
  if (!Fragments.emplace(offset, std::vector<std::uint8_t>(data.begin(), data.end())).second) {
    return false;
  }
  if (!HasMore(datagram)) End = offset + data.size();
  return Complete();
}

bool TControlReply::Complete() const {
  if (Whole) return true;
  if (!End) return false;
  std::size_t covered = 0;
  for (const auto& [offset, data] : Fragments) {
    if (offset != covered) return false;
    covered += data.size();
  }
  return covered == *End;
}

std::vector<std::uint8_t> TControlReply::Data() const {
  std::vector<std::uint8_t> joined;
  for (const auto& [offset, data] : Fragments)
    joined.insert(joined.end(), data.begin(), data.end());
  return joined;
}
