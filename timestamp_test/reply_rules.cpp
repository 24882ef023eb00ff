#include "reply_rules.h"

#include <cstring>

namespace {

constexpr std::uint8_t ModeMask = 0x07;
constexpr std::uint8_t ModeControl = 6;
constexpr std::uint8_t ModePrivate = 7;

}  // namespace

bool IsNoReplyToRequest(const TPacketBuffer& buffer, int length, const TNTPTimestamp& transmit,
                        const TRequestHistory& sent) {
  if (length <= 0) return false;
  const std::uint8_t mode = buffer[0] & ModeMask;
  if (mode == ModeControl || mode == ModePrivate) return true;
  if (length != static_cast<int>(NTPPacketSize)) return false;
  TNTPPacket reply;
  std::memcpy(&reply, buffer.data(), NTPPacketSize);
  return reply.OriginateTimestamp != transmit && sent.Contains(reply.OriginateTimestamp);
}

bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply) {
  return reply.OriginateTimestamp != request.TransmitTimestamp;
}

bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply, int replyLength) {
  return replyLength == 0 || IsStaleReply(request, reply);
}

bool IsKissOfDeath(const TNTPPacket& request, const TNTPPacket& reply) {
  return !IsStaleReply(request, reply) && reply.Stratum == 0;
}

std::string KissCode(const TNTPPacket& reply) {
  std::string code;
  for (const std::uint8_t byte : reply.ReferenceIdentifier) {
    code += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  }
  return code;
}
