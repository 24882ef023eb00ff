#include "pair_exchange.h"

#include "clocks.h"
#include "reply_rules.h"

namespace {

std::uint64_t RandomSeed() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) | device();
}

}  // namespace

TPairExchange::TPairExchange() : Random(RandomSeed()) {}

int TPairExchange::Ask(TServerLink& link, TPacketBuffer& replyBuffer, int waitMs) {
  const TNTPTimestamp firstReceive = Stamps.Next(ReadUtcClock());
  First = FirstPairRequest(Random(), firstReceive, Stamps.Next(ReadUtcClock()));
  PacketToBuffer(First, FirstBuffer);
  const int length = link.Transact(FirstBuffer, replyBuffer, waitMs);
  FirstWentOut = link.LastRequestSent();
  FirstClientTimes = link.LastTimes();

  const TNTPPacket firstReply = PacketOf(replyBuffer);
  SecondSent = JudgeReply(First, firstReply, length) == TReplyVerdict::Valid;
  SecondReplyLength = 0;
  Answer = TPairAnswer::None;
  if (!SecondSent) return length;

  const TNTPTimestamp secondReceive = Stamps.Next(ReadUtcClock());
  Second = SecondPairRequest(firstReply, secondReceive, Stamps.Next(ReadUtcClock()));
  PacketToBuffer(Second, SecondBuffer);
  SecondReplyLength = link.Transact(SecondBuffer, SecondReplyBuffer, waitMs);
  SecondReply = PacketOf(SecondReplyBuffer);
  Answer = ClassifySecondReply(Second, SecondReply, SecondReplyLength);
  return length;
}
