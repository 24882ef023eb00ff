#pragma once
// What one stored call of the timestamp test saw, raw: the clock readings behind its stored
// send and receive times, the request and both replies as the exchange used them.
#include "clock_reading.h"
#include "ntp_definitions.h"

struct TCallRecord {
  int Slot;
  TClockReading SendReading;     // the reading behind the stored send time
  TClockReading ReceiveReading;  // the reading behind the stored receive time
  const TNTPPacket& Request;
  const TNTPPacket& RefReply;
  const TNTPPacket& TestReply;
};
