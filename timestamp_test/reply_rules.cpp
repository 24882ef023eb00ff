#include "reply_rules.h"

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
