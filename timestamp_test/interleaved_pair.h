#pragma once
// The packet rules of the interleaved pair (RFC 9769, client/server mode): two requests to
// the test server in one call. Request A is in interleaved form with an Originate that no
// server knows: the server answers it in basic mode and keeps its reply's Receive Timestamp
// with the time the reply really left (its kernel's transmit timestamp). Request B names that
// Receive Timestamp as its Originate: an interleaved reply then carries, as its Transmit
// Timestamp, the true transmit time of A's reply.
#include <cstdint>

#include "clock_reading.h"
#include "ntp_definitions.h"
#include "reply_rules.h"

// LI 0, version 4, mode 3 (client): servers keep interleaved replies for NTPv4 requests only.
inline constexpr std::uint8_t InterleavedRequestByte0 = 0x23;

// Request A. originate is a random number; its lowest bit is set, since a server that keeps
// interleaved replies (chronyd) sets it in every Receive Timestamp it sends and takes a request
// for interleaved only then. receive and transmit must differ.
TNTPPacket FirstPairRequest(std::uint64_t originate, const TNTPTimestamp& receive,
                            const TNTPTimestamp& transmit);
// Request B, after A's reply: Originate = that reply's Receive Timestamp.
TNTPPacket SecondPairRequest(const TNTPPacket& firstReply, const TNTPTimestamp& receive,
                             const TNTPTimestamp& transmit);

// What B's reply is worth, by the rules of any reply (JudgeReply): stale when it names neither
// of B's stamps or none came, else a kiss-o'-death, invalid or valid.
TReplyVerdict JudgeSecondReply(const TNTPPacket& secondRequest, const TNTPPacket& secondReply,
                               int replyLength);
// How the server answered request B: interleaved (Originate = B's Receive field), basic
// (Originate = B's Transmit field), or not at all (no valid reply to B within the wait).
// replyLength as the exchange's receive returned it.
enum class TPairAnswer { None, Basic, Interleaved };
TPairAnswer ClassifySecondReply(const TNTPPacket& secondRequest, const TNTPPacket& secondReply,
                                int replyLength);

// What an interleaved answer tells, exact to the nanosecond from the 64-bit timestamps.
struct TPairTimes {
  std::int64_t TxErrorNs;   // true transmit time of A's reply - the Transmit Timestamp in it
  std::int64_t TrueTxRxNs;  // true transmit time of A's reply - its Receive Timestamp
};
TPairTimes PairTimes(const TNTPPacket& firstReply, const TNTPPacket& secondReply);

// The local times written into a client's pair requests, at the clock's full resolution and
// each later than the one before (by one fraction unit where the clock has not moved on), so
// that no two requests carry the same stamp and every reply names exactly one request.
class TRequestStamps {
 public:
  TNTPTimestamp Next(const TClockReading& reading);

 private:
  std::uint64_t Last = 0;
  bool Started = false;
};
