#include "interleaved_pair.h"

#include "ntp_header.h"

namespace {

constexpr std::int64_t NTPEpochToUnixEpochSeconds = 2'208'988'800;

TNTPPacket PairRequest(const TNTPTimestamp& originate, const TNTPTimestamp& receive,
                       const TNTPTimestamp& transmit) {
  TNTPPacket request{};
  request.LiVnMode = InterleavedRequestByte0;
  request.OriginateTimestamp = originate;
  request.ReceiveTimestamp = receive;
  request.TransmitTimestamp = transmit;
  return request;
}

}  // namespace

TNTPPacket FirstPairRequest(std::uint64_t originate, const TNTPTimestamp& receive,
                            const TNTPTimestamp& transmit) {
  return PairRequest(NTPTimestampFromRaw(originate | 1), receive, transmit);
}

TNTPPacket SecondPairRequest(const TNTPPacket& firstReply, const TNTPTimestamp& receive,
                             const TNTPTimestamp& transmit) {
  return PairRequest(firstReply.ReceiveTimestamp, receive, transmit);
}

TPairAnswer ClassifySecondReply(const TNTPPacket& secondRequest, const TNTPPacket& secondReply,
                                int replyLength) {
  if (replyLength != static_cast<int>(NTPPacketSize) || secondReply.Stratum == 0) {
    return TPairAnswer::None;
  }
  if (secondReply.OriginateTimestamp == secondRequest.ReceiveTimestamp) {
    return TPairAnswer::Interleaved;
  }
  if (secondReply.OriginateTimestamp == secondRequest.TransmitTimestamp) return TPairAnswer::Basic;
  return TPairAnswer::None;
}

TPairTimes PairTimes(const TNTPPacket& firstReply, const TNTPPacket& secondReply) {
  return {NTPDifferenceNs(secondReply.TransmitTimestamp, firstReply.TransmitTimestamp),
          NTPDifferenceNs(secondReply.TransmitTimestamp, firstReply.ReceiveTimestamp)};
}

TNTPTimestamp TRequestStamps::Next(const TClockReading& reading) {
  const auto seconds = static_cast<std::uint64_t>(reading.Seconds + NTPEpochToUnixEpochSeconds);
  const std::uint64_t fraction =
      (static_cast<std::uint64_t>(reading.Nanoseconds) << 32) / 1'000'000'000;
  const std::uint64_t raw = (seconds << 32) | fraction;
  // Compared as a signed distance, so that the era's wrap in 2036 is a step forward.
  Last = !Started || static_cast<std::int64_t>(raw - Last) > 0 ? raw : Last + 1;
  Started = true;
  return NTPTimestampFromRaw(Last);
}
