#include "pair_exchange.h"

#include <cstring>

#include "reply_quality.h"

namespace {

std::uint64_t RandomSeed() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) | device();
}

template <typename T>
void CopyPacket(const T& from, void* to) {
  std::memcpy(to, &from, NTPPacketSize);
}

}  // namespace

TPairExchange::TPairExchange() : Random(RandomSeed()) {}

int TPairExchange::Ask(TServerLink& link, TPacketBuffer& sendBuffer, TPacketBuffer& receiveBuffer,
                       int waitMs) {
  const TNTPTimestamp firstReceive = Stamps.Next(ReadUtcClock());
  First = FirstPairRequest(Random(), firstReceive, Stamps.Next(ReadUtcClock()));
  CopyPacket(First, sendBuffer.data());
  const int length = link.Transact(sendBuffer, receiveBuffer, waitMs);

  TNTPPacket firstReply;
  CopyPacket(receiveBuffer, &firstReply);
  SecondSent = length == NTPPacketSize && !IsStaleReply(First, firstReply) &&
               !IsKissOfDeath(First, firstReply);
  Answer = TPairAnswer::None;
  if (!SecondSent) return length;

  const TNTPTimestamp secondReceive = Stamps.Next(ReadUtcClock());
  Second = SecondPairRequest(firstReply, secondReceive, Stamps.Next(ReadUtcClock()));
  CopyPacket(Second, SecondSendBuffer.data());
  link.Transact(SecondSendBuffer, SecondReceiveBuffer, waitMs);
  CopyPacket(SecondReceiveBuffer, &SecondReply);
  Answer = ClassifySecondReply(Second, SecondReply);
  return length;
}
