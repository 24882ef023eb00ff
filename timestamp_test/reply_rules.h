#pragma once
// What counts as a reply to a client request, as a fresh one and as a valid sample: the
// exchange's packet tests, in one place. Replies are judged, never changed: the sample store
// keeps what came.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ntp_definitions.h"
#include "request_history.h"

using TPacketBuffer = std::array<std::uint8_t, NTPPacketSize>;

// A packet as the bytes of a buffer, and back.
void PacketToBuffer(const TNTPPacket& packet, TPacketBuffer& buffer);
TNTPPacket PacketOf(const TPacketBuffer& buffer);

// Whether reply names request as the one it answers: its Originate is the request's Transmit
// Timestamp (a basic reply) or, for a request with a Receive field (a request of an
// interleaved pair), that field (an interleaved reply).
bool NamesRequest(const TNTPPacket& request, const TNTPPacket& reply);

// Whether a datagram that the exchange's receive took (its first bytes in buffer, length in
// all) is no reply to the request just sent, to be dropped while the wait goes on:
// - a control (mode 6) or private (mode 7) message, of any length: never a reply to a client;
// - a 48-byte reply whose Originate Timestamp is a stamp of an earlier request in sent, and
//   does not name request: a late reply. Two requests of the same millisecond carry the same
//   stamp: a late reply to the first passes as the second's.
// Any other datagram is the reply, also one whose Originate matches no request at all.
bool IsNoReplyToRequest(const TPacketBuffer& buffer, int length, const TNTPPacket& request,
                        const TRequestHistory& sent);

// The reply's Originate Timestamp is not the request's Transmit Timestamp: a late or repeated
// reply, or none at all.
bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply);
// A call's reply is stale also when no datagram answered its request within the wait
// (replyLength 0): two requests of the same millisecond carry the same Transmit Timestamp, so
// the reply kept from the call before would pass the test above.
bool IsStaleReply(const TNTPPacket& request, const TNTPPacket& reply, int replyLength);

// A reply to this request (not stale) with stratum 0 and a kiss code: one to four printable
// ASCII characters in the Reference Identifier, left-justified and zero-filled.
bool IsKissOfDeath(const TNTPPacket& request, const TNTPPacket& reply);
// The Reference Identifier as ASCII characters, without its zero fill; other bytes outside
// the printable range show as '?'.
std::string KissCode(const TNTPPacket& reply);

// What a call's reply is worth, in this order: stale, else a kiss-o'-death, else invalid when
// it says its server cannot be trusted or is no server reply (InvalidReplyReasons), else a
// valid sample.
enum class TReplyVerdict { Valid, Stale, KissOfDeath, Invalid };
TReplyVerdict JudgeReply(const TNTPPacket& request, const TNTPPacket& reply, int replyLength);
// What makes a fresh reply that is no kiss-o'-death invalid, as short texts: "LI 3" (alarm,
// not synchronised), "stratum 0" or "stratum 16" and above, "mode 3" (anything but 4, server),
// "short (40 bytes)" (its tail is an older datagram's). Empty for a valid sample.
std::vector<std::string> InvalidReplyReasons(const TNTPPacket& reply, int replyLength);
