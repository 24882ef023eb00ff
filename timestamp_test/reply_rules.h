#pragma once
// What counts as a fresh reply to a client request: the exchange's packet tests, in one place.
// Replies are judged, never changed: the sample store keeps what came.
#include <string>

#include "ntp_definitions.h"

// The reply's Originate Timestamp is not the request's Transmit Timestamp: a late or repeated
// reply, or none at all.
bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply);
// A call's reply is stale also when no datagram answered its request within the wait
// (replyLength 0): two requests of the same millisecond carry the same Transmit Timestamp, so
// the reply kept from the call before would pass the test above.
bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply, int replyLength);

// A reply to this request (not stale) with stratum 0.
bool IsKissOfDeath(const TNTPPacket& request, const TNTPPacket& reply);
// The Reference Identifier as four ASCII characters; bytes outside the printable range
// show as '?'.
std::string KissCode(const TNTPPacket& reply);
