#include "reply_quality.h"

bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply) {
  return reply.OriginateTimestamp != request.TransmitTimestamp;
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

void TReplyCounts::Add(const TNTPPacket& request, const TNTPPacket& reply) {
  if (IsStaleReply(request, reply)) ++Stale;
  if (IsKissOfDeath(request, reply)) {
    ++KissOfDeath;
    KissCodes.insert(KissCode(reply));
  }
}

std::string KissCodeList(const TReplyCounts& counts) {
  std::string list;
  for (const std::string& code : counts.KissCodes) list += (list.empty() ? "" : ", ") + code;
  return list.empty() ? "" : " (" + list + ")";
}

void TReplyQuality::Add(const TCallRecord& call) {
  Reference.Add(call.Request, call.RefReply);
  Server.Add(call.Request, call.TestReply);
}
