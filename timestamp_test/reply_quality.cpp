#include "reply_quality.h"

void TReplyCounts::Add(const TNTPPacket& request, const TNTPPacket& reply, int replyLength) {
  if (IsStaleReply(request, reply, replyLength)) {
    ++Stale;
  } else if (IsKissOfDeath(request, reply)) {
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
  Reference.Add(call.Request, call.RefReply, call.RefReplyLength);
  Server.Add(call.Request, call.TestReply, call.TestReplyLength);
}
