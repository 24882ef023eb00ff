#pragma once
// The exchange's receive: takes the reply to the request just sent, never a late reply to
// an earlier request of the same client.
#include <array>
#include <cstdint>

#include "ntp_definitions.h"
#include "request_history.h"
#include "udp_client.h"

using TPacketBuffer = std::array<std::uint8_t, NTPPacketSize>;

// Whether reply names request as the one it answers: its Originate is the request's Transmit
// Timestamp (a basic reply) or, for a request with a Receive field, that field (an
// interleaved reply).
bool NamesRequest(const TNTPPacket& request, const TNTPPacket& reply);

// Waits at most waitMs in all for a datagram from the client's peer and copies it to the start
// of buffer; returns its length, or 0 with buffer untouched when none came in time. A 48-byte
// datagram whose Originate Timestamp is a stamp of an earlier request in sent, and does not
// name request, is dropped and the wait goes on for what is left of it. Two requests of the
// same millisecond carry the same stamp: a late reply to the first passes as the second's.
// Any other datagram is taken as it is, also one whose Originate matches no request at all.
int ReceiveReply(TUdpClient& client, TPacketBuffer& buffer, const TNTPPacket& request,
                 const TRequestHistory& sent, int waitMs);
