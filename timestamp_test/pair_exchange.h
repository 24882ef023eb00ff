#pragma once
// The interleaved pair as a kind of exchange: one call's requests A and B to a server, through
// its link, with the packet rules of interleaved_pair.h. A and its reply take the place of the
// plain request and its reply in the exchange's buffers; B and its reply are kept here.
#include <random>

#include "call_record.h"
#include "interleaved_pair.h"
#include "server_link.h"

class TPairExchange {
 public:
  TPairExchange();

  // Sends A from sendBuffer and receives its reply into receiveBuffer; then, only when that
  // reply answers A and is no kiss-o'-death, sends B and receives its reply. Returns the
  // length of A's reply as TServerLink::Transact does.
  int Ask(TServerLink& link, TPacketBuffer& sendBuffer, TPacketBuffer& receiveBuffer, int waitMs);

  // The last pair, for the call record; valid until the next Ask.
  TPairRecord Record() const { return {First, SecondSent, Second, SecondReply, Answer}; }

 private:
  std::mt19937_64 Random;
  TRequestStamps Stamps;
  TNTPPacket First{};
  TNTPPacket Second{};
  TNTPPacket SecondReply{};
  TPacketBuffer SecondSendBuffer{};
  TPacketBuffer SecondReceiveBuffer{};  // keeps the last datagram, as the exchange's buffers
  bool SecondSent = false;
  TPairAnswer Answer = TPairAnswer::None;
};
