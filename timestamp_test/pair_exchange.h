#pragma once
// The interleaved pair as a kind of exchange: one call's requests A and B to a server, through
// its link, with the packet rules of interleaved_pair.h. A's reply takes the place of the plain
// request's reply in the exchange's reply buffer; the requests, and B's reply, are kept here.
#include <random>

#include "call_record.h"
#include "interleaved_pair.h"
#include "server_link.h"

class TPairExchange {
 public:
  TPairExchange();

  // Sends A and receives its reply into replyBuffer; then, only when that reply is a valid
  // sample (JudgeReply), sends B and receives its reply. Returns the length of A's reply as
  // TServerLink::Transact does.
  int Ask(TServerLink& link, TPacketBuffer& replyBuffer, int waitMs);

  // Whether the last Ask sent A (with NTS, not without a cookie).
  bool FirstSent() const { return FirstWentOut; }
  // The client's times of the last Ask's request A and its reply.
  const TClientTimes& FirstTimes() const { return FirstClientTimes; }
  // The last pair, for the call record; valid until the next Ask.
  TPairRecord Record() const {
    return {First, SecondSent, Second, SecondReply, SecondReplyLength, Answer};
  }

 private:
  std::mt19937_64 Random;
  TRequestStamps Stamps;
  TNTPPacket First{};
  TNTPPacket Second{};
  TNTPPacket SecondReply{};
  TPacketBuffer FirstBuffer{};
  TPacketBuffer SecondBuffer{};
  TPacketBuffer SecondReplyBuffer{};  // keeps the last datagram, as the exchange's buffers
  bool FirstWentOut = false;
  TClientTimes FirstClientTimes;
  bool SecondSent = false;
  int SecondReplyLength = 0;
  TPairAnswer Answer = TPairAnswer::None;
};
