#pragma once
// Checks of the replies of a run that the sample store does not make: stale replies (whose
// Originate Timestamp is not the Transmit Timestamp of the request just sent: a late or
// repeated reply, or none at all) and kiss-o'-death replies (stratum 0, with a kiss code in
// the Reference Identifier). Reported only; the stored samples stay as they are.
#include <set>
#include <string>

#include "call_record.h"

bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply);
// A reply to this request (not stale) with stratum 0.
bool IsKissOfDeath(const TNTPPacket& request, const TNTPPacket& reply);
// The Reference Identifier as four ASCII characters; bytes outside the printable range
// show as '?'.
std::string KissCode(const TNTPPacket& reply);

struct TReplyCounts {
  int Stale = 0;
  int KissOfDeath = 0;
  std::set<std::string> KissCodes;

  void Add(const TNTPPacket& request, const TNTPPacket& reply);
  // Counts the reply only if it is a kiss-o'-death to request.
  void AddKissOfDeath(const TNTPPacket& request, const TNTPPacket& reply);
};

// The kiss codes seen, as " (RATE, DENY)"; empty when there were none.
std::string KissCodeList(const TReplyCounts& counts);

// The test server's counts take its replies to A of an interleaved pair as the replies of the
// call, and also count a kiss-o'-death to B.
struct TReplyQuality {
  TReplyCounts Reference;
  TReplyCounts Server;

  void Add(const TCallRecord& call);
};
