#pragma once
// Checks of the replies of a run that the sample store does not make: stale replies and
// kiss-o'-death replies (see reply_rules.h), counted per server. Reported only; the stored
// samples stay as they are.
#include <set>
#include <string>

#include "call_record.h"
#include "reply_rules.h"

struct TReplyCounts {
  int Stale = 0;
  int KissOfDeath = 0;
  std::set<std::string> KissCodes;

  // replyLength: the bytes that the call's receive took, 0 when no datagram answered in time.
  void Add(const TNTPPacket& request, const TNTPPacket& reply, int replyLength = NTPPacketSize);
};

// The kiss codes seen, as " (RATE, DENY)"; empty when there were none.
std::string KissCodeList(const TReplyCounts& counts);

struct TReplyQuality {
  TReplyCounts Reference;
  TReplyCounts Server;

  void Add(const TCallRecord& call);
};
