#pragma once
// Checks of the replies of a run that the sample store does not make: stale, kiss-o'-death
// and invalid replies (see reply_rules.h), counted per server, and which calls had a valid
// sample from both servers. Reported only; the stored samples stay as they are.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "call_record.h"
#include "reply_rules.h"

struct TReplyCounts {
  int Stale = 0;
  int KissOfDeath = 0;
  std::set<std::string> KissCodes;
  std::map<std::string, int> KissOfDeathByCode;  // the replies of each kiss code
  int Invalid = 0;
  std::set<std::string> InvalidReasons;  // "LI 3", "stratum 16", ...
  std::map<std::string, int>
      InvalidByReason;                  // the replies with each reason (a reply may have several)
  std::optional<TNTPPacket> LastValid;  // the header of the last valid reply
  int NotSent = 0;                      // calls whose request did not go out (NTS without a cookie)

  // replyLength: the bytes that the call's receive took, 0 when no datagram answered in time.
  void Add(const TNTPPacket& request, const TNTPPacket& reply, int replyLength = NTPPacketSize);
  // A reply already judged.
  void Add(TReplyVerdict verdict, const TNTPPacket& reply, int replyLength);
};

// "DENY, RATE": the texts in their order, comma-separated.
std::string ListText(const std::set<std::string>& texts);
// The kiss codes seen, as " (DENY, RATE)"; empty when there were none.
std::string KissCodeList(const TReplyCounts& counts);
// The reasons of the invalid replies, as " (LI 3, stratum 16)"; empty when there were none.
std::string InvalidReasonList(const TReplyCounts& counts);

// The test server's counts take its replies to A of an interleaved pair as the replies of the
// call, and also count a kiss-o'-death or an invalid reply to B.
struct TReplyQuality {
  TReplyCounts Reference;
  TReplyCounts Server;

  void Add(const TCallRecord& call);
};

// Both servers' replies of the call are valid samples: its exact values count.
bool IsPairedCall(const TCallRecord& call);
