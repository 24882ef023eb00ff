#include "reply_receive.h"

#include <chrono>
#include <cstring>

namespace {

bool AnswersAnEarlierRequest(const TPacketBuffer& datagram, const TNTPPacket& request,
                             const TRequestHistory& sent) {
  TNTPPacket reply;
  std::memcpy(&reply, datagram.data(), NTPPacketSize);
  return !NamesRequest(request, reply) && sent.Contains(reply.OriginateTimestamp);
}

}  // namespace

bool NamesRequest(const TNTPPacket& request, const TNTPPacket& reply) {
  return reply.OriginateTimestamp == request.TransmitTimestamp ||
         (request.ReceiveTimestamp != TNTPTimestamp{} &&
          reply.OriginateTimestamp == request.ReceiveTimestamp);
}

int ReceiveReply(TUdpClient& client, TPacketBuffer& buffer, const TNTPPacket& request,
                 const TRequestHistory& sent, int waitMs) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(waitMs);
  int waitLeft = waitMs;
  while (true) {
    const TPacketBuffer before = buffer;
    const int length = client.ReceiveBuffer(buffer, waitLeft);
    if (length != NTPPacketSize || !AnswersAnEarlierRequest(buffer, request, sent)) {
      return length;
    }
    buffer = before;
    // Whole milliseconds that are left, rounded down: the wait never grows.
    waitLeft =
        static_cast<int>(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
    if (waitLeft <= 0) return 0;
  }
}
