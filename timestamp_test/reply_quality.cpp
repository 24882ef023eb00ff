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
  AddKissOfDeath(request, reply);
}

std::string KissCodeList(const TReplyCounts& counts) {
  std::string list;
  for (const std::string& code : counts.KissCodes) list += (list.empty() ? "" : ", ") + code;
  return list.empty() ? "" : " (" + list + ")";
}

void TReplyCounts::AddKissOfDeath(const TNTPPacket& request, const TNTPPacket& reply) {
  if (!IsKissOfDeath(request, reply)) return;
  ++KissOfDeath;
  KissCodes.insert(KissCode(reply));
}

void TReplyQuality::Add(const TCallRecord& call) {
  Reference.Add(call.Request, call.RefReply);
  Server.Add(call.TestRequest(), call.TestReply);
  // A pair's second request is refused like any other; its stale replies cost the store nothing.
  if (call.Pair && call.Pair->SecondSent) {
    Server.AddKissOfDeath(call.Pair->SecondRequest, call.Pair->SecondReply);
  }
}
