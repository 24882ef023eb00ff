#pragma once
// What one stored call of the timestamp test saw, raw: the clock readings behind its stored
// send and receive times, the request and both replies as the exchange used them, and how
// many bytes each reply's receive took in this call (0: none came within the wait, and the
// reply is the one its client kept from before).
#include "clock_reading.h"
#include "ntp_definitions.h"

struct TCallRecord {
  int Slot;
  TClockReading SendReading;     // the reading behind the stored send time
  TClockReading ReceiveReading;  // the reading behind the stored receive time
  const TNTPPacket& Request;
  const TNTPPacket& RefReply;
  const TNTPPacket& TestReply;
  int RefReplyLength = 0;
  int TestReplyLength = 0;
};
