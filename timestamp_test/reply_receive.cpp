#include "reply_receive.h"

#include <chrono>

#include "socket_error.h"

int ReceiveReply(TUdpClient& client, TPacketBuffer& buffer, const TNTPPacket& request,
                 const TRequestHistory& sent, int waitMs) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(waitMs);
  int waitLeft = waitMs;
  while (true) {
    const TPacketBuffer before = buffer;
    const int length = client.ReceiveDatagram(buffer, waitLeft);
    if (length == TUdpClient::NoDatagram) return 0;
    // An empty datagram answers nothing: the wait goes on.
    if (length > 0 && !IsNoReplyToRequest(buffer, length, request, sent)) {
      if (length > static_cast<int>(NTPPacketSize)) ThrowSocketError(SocketErrorMessageTooLong);
      return length;
    }
    buffer = before;
    // Whole milliseconds that are left, rounded down: the wait never grows.
    waitLeft =
        static_cast<int>(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
    if (waitLeft <= 0) return 0;
  }
}
