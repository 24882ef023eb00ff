#pragma once
// The exchange's receive: takes the reply to the request just sent, never a late reply to
// an earlier request of the same client, nor a control or private message.
#include "ntp_definitions.h"
#include "reply_rules.h"
#include "request_history.h"
#include "udp_client.h"

// Waits at most waitMs in all for a datagram from the client's peer that is a reply to request
// (see IsNoReplyToRequest) and copies it to the start of buffer; returns its length,
// or 0 with buffer untouched when none came in time. A datagram that is no reply, and an empty one,
// is dropped, buffer restored, and the wait goes on for what is left of it. A reply longer than 48
// bytes throws 10040 "Message too long." with its first bytes in buffer.
int ReceiveReply(TUdpClient& client, TPacketBuffer& buffer, const TNTPPacket& request,
                 const TRequestHistory& sent, int waitMs);
