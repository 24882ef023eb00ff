#pragma once
// What one stored call of the timestamp test saw, raw: the clock readings behind its stored
// send and receive times, the request and both replies as the exchange used them, how many
// bytes each reply's receive took in this call (0: none came within the wait, and the reply is
// the one its client kept from before), and the second half of an interleaved pair when the
// test server was asked with one; and each server's client times of the call (client_times.h).
#include "client_times.h"
#include "clock_reading.h"
#include "interleaved_pair.h"
#include "ntp_definitions.h"

// Request A of a pair is the test server's request; B and its reply follow.
struct TPairRecord {
  const TNTPPacket& FirstRequest;
  bool SecondSent;  // B goes out only after a valid reply to A
  const TNTPPacket& SecondRequest;
  const TNTPPacket& SecondReply;
  int SecondReplyLength;  // as TestReplyLength
  TPairAnswer Answer;
};

struct TCallRecord {
  int Slot;
  TClockReading SendReading;     // the reading behind the stored send time
  TClockReading ReceiveReading;  // the reading behind the stored receive time
  const TNTPPacket& Request;
  const TNTPPacket& RefReply;
  const TNTPPacket& TestReply;
  int RefReplyLength = 0;
  int TestReplyLength = 0;
  const TPairRecord* Pair = nullptr;  // none for a plain exchange
  bool TestRequestSent = true;        // false: NTS had no cookie for it (TestReplyLength 0)
  TClientTimes RefTimes{};            // of the request to the reference server and its reply
  TClientTimes TestTimes{};           // of the test server's request (A of a pair) and reply

  // The request that TestReply answers.
  const TNTPPacket& TestRequest() const { return Pair ? Pair->FirstRequest : Request; }
};
