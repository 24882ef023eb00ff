#pragma once
// The exchange's receive: takes the reply to the request just sent, never a late reply to
// an earlier request of the same client.
#include <array>
#include <cstdint>

#include "ntp_definitions.h"
#include "request_history.h"
#include "udp_client.h"

using TPacketBuffer = std::array<std::uint8_t, NTPPacketSize>;

// Waits at most waitMs in all for a datagram from the client's peer and copies it to the start
// of buffer; returns its length, or 0 with buffer untouched when none came in time. A 48-byte
// datagram whose Originate Timestamp is that of an earlier request in sent, and not transmit
// (this request's), is dropped and the wait goes on for what is left of it. Two requests of
// the same millisecond carry the same stamp: a late reply to the first passes as the second's.
// Any other datagram is taken as it is, also one whose Originate matches no request at all.
int ReceiveReply(TUdpClient& client, TPacketBuffer& buffer, const TNTPTimestamp& transmit,
                 const TRequestHistory& sent, int waitMs);
