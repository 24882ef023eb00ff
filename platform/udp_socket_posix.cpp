// The UDP client's socket calls on BSD sockets. On Linux the kernel stamps the datagrams when
// asked: receive stamps come with the datagram, transmit stamps on the socket's error queue,
// each with the number of its send (SOF_TIMESTAMPING_OPT_ID) and no copy of the packet.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/errqueue.h>
#include <linux/net_tstamp.h>
#include <netinet/in.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "socket_address.h"
#include "udp_client.h"

namespace {

// Port unreachable reaches a connected UDP socket as ECONNREFUSED; users of the client see
// it as "connection reset", as on Windows.
[[noreturn]] void ThrowErrno(int error) {
  ThrowSocketError(error == ECONNREFUSED ? SocketErrorConnectionReset : error);
}

#ifdef __linux__

constexpr int StampFlags = SOF_TIMESTAMPING_TX_SOFTWARE | SOF_TIMESTAMPING_RX_SOFTWARE |
                           SOF_TIMESTAMPING_SOFTWARE | SOF_TIMESTAMPING_OPT_ID |
                           SOF_TIMESTAMPING_OPT_TSONLY;

// Room for a receive or transmit stamp and the extended error that comes with the latter.
constexpr std::size_t ControlSize =
    CMSG_SPACE(sizeof(scm_timestamping)) + CMSG_SPACE(sizeof(sock_extended_err) + 64);

TClockReading ReadingOf(const timespec& stamp) {
  return {static_cast<std::int64_t>(stamp.tv_sec), static_cast<std::int32_t>(stamp.tv_nsec)};
}

// The software stamp among a message's control data (SO_TIMESTAMPING or SO_TIMESTAMPNS).
std::optional<TClockReading> SoftwareStamp(msghdr& message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    timespec stamp{};
    if (c->cmsg_type == SCM_TIMESTAMPING) {
      scm_timestamping stamps;
      std::memcpy(&stamps, CMSG_DATA(c), sizeof stamps);
      stamp = stamps.ts[0];
    } else if (c->cmsg_type == SCM_TIMESTAMPNS) {
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    } else {
      continue;
    }
    if (stamp.tv_sec != 0 || stamp.tv_nsec != 0) return ReadingOf(stamp);
  }
  return std::nullopt;
}

// The number of the send a transmit stamp from the error queue belongs to.
std::optional<std::uint32_t> SendNumber(msghdr& message) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    const bool ipError = (c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) ||
                         (c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR);
    if (!ipError) continue;
    sock_extended_err error;
    std::memcpy(&error, CMSG_DATA(c), sizeof error);
    if (error.ee_errno == ENOMSG && error.ee_origin == SO_EE_ORIGIN_TIMESTAMPING &&
        error.ee_info == SCM_TSTAMP_SND) {
      return error.ee_data;
    }
  }
  return std::nullopt;
}

#endif

}  // namespace

void TUdpClient::OpenSocket(TAddressFamily family) {
  Socket = ::socket(SystemFamily(family), SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) {
    Socket = NoSocket;
    ThrowErrno(errno);
  }
  SocketFamily = family;
  ReceiveTimeoutMs = -1;
  const TSocketAddress local = AnyAddress(family);
  if (::bind(Socket, local.Get(), local.Size) != 0) {
    const int error = errno;
    CloseSocket();
    ThrowErrno(error);
  }
  ApplyKernelStamps();
}

void TUdpClient::CloseSocket() {
  if (Socket != NoSocket) ::close(Socket);
  Socket = NoSocket;
  IsConnected = false;
}

void TUdpClient::ConnectSocket(const TIpAddress& address) {
  const TSocketAddress peer = ToSocketAddress(address, static_cast<std::uint16_t>(PortNumber));
  if (::connect(Socket, peer.Get(), peer.Size) != 0) {
    ThrowErrno(errno);
  }
}

bool TUdpClient::AskSocketForStamps() {
#ifdef __linux__
  // Setting the flags anew (from none) restarts the kernel's count of sends at 0.
  const int none = 0;
  setsockopt(Socket, SOL_SOCKET, SO_TIMESTAMPING, &none, sizeof none);
  setsockopt(Socket, SOL_SOCKET, SO_TIMESTAMPNS, &none, sizeof none);
  if (!StampsWanted) return false;
  const int flags = StampFlags;
  if (setsockopt(Socket, SOL_SOCKET, SO_TIMESTAMPING, &flags, sizeof flags) == 0) return true;
  const int on = 1;
  setsockopt(Socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
#endif
  return false;
}

int TUdpClient::TakeSendStamps() {
  int taken = 0;
#ifdef __linux__
  if (!SendStampsGiven) return 0;
  for (;; ++taken) {
    alignas(cmsghdr) char control[ControlSize];
    msghdr message{};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(Socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: none left
    }
    const std::optional<std::uint32_t> number = SendNumber(message);
    if (number && SendsStamped > 0 && *number == SendsStamped - 1) {
      // The last send's stamp: stamps come in send order, so none is left behind it.
      SendStamp = SoftwareStamp(message);
      return taken + 1;
    }
  }
#endif
  return taken;
}

void TUdpClient::SendBuffer(std::span<const std::uint8_t> data) {
  SendStamp.reset();
  ssize_t sent;
  do {
    sent = ::send(Socket, data.data(), data.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    const int error = errno;
    ApplyKernelStamps();  // whether the failed send took a number is the kernel's affair
    ThrowErrno(error);
  }
  ++SendsStamped;
  // Where the stamp is taken as the datagram leaves (loopback, most devices), it is read now,
  // while the server answers, rather than after the reply; else LastSendStamp looks again.
  TakeSendStamps();
}

void TUdpClient::SetReceiveTimeout(int timeoutMs) {
  if (timeoutMs == ReceiveTimeoutMs) return;
  const int ms = std::max(timeoutMs, 0);  // 0: no end, the wait of a negative time-out
  const timeval wait{ms / 1000, (ms % 1000) * 1000};
  if (::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) ThrowErrno(errno);
  ReceiveTimeoutMs = timeoutMs;
}

int TUdpClient::ReceiveDatagram(std::span<std::uint8_t> buffer, int timeoutMs) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
  timeoutMs = std::max(timeoutMs, -1);
  ReceiveStamp.reset();

  // MSG_TRUNC makes the receive report the datagram's real length, so an oversized one is seen.
  iovec part{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
#ifdef __linux__
  alignas(cmsghdr) char control[ControlSize];
  message.msg_control = control;
  message.msg_controllen = sizeof control;
#endif
  const auto receive = [&](int flags) {
    ssize_t length;
    do {
      length = ::recvmsg(Socket, &message, MSG_TRUNC | flags);
    } while (length < 0 && errno == EINTR);  // a signal restarts the wait: bounded by callers
    if (length < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ThrowErrno(errno);
    return length;
  };

  // A blocking receive wakes for a datagram or a socket error, not for the transmit stamps on
  // the error queue, and costs one call where waiting first costs two. Its time-out counts in
  // the kernel's ticks and may end a little early: what is left of the wait is polled for.
  ssize_t length = -1;
  if (timeoutMs != 0) {
    SetReceiveTimeout(timeoutMs);
    length = receive(0);
  }
  pollfd waitFor{Socket, POLLIN, 0};
  while (length < 0) {
    int waitMs = timeoutMs;
    if (timeoutMs > 0) {
      // What is left of the wait, rounded up: neither a stamp nor the tick ever shortens it.
      const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
      waitMs = static_cast<int>(std::max<std::int64_t>(left, 0));
    }
    int ready;
    do {
      ready = ::poll(&waitFor, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) ThrowErrno(errno);
    if (ready == 0) return NoDatagram;
    // A transmit stamp on the error queue wakes poll as an error does: take it and wait on.
    // An error of the socket itself (port unreachable) is left to the receive.
    const bool stampsOnly = !(waitFor.revents & POLLIN) && (waitFor.revents & POLLERR);
    if (!stampsOnly || TakeSendStamps() == 0) length = receive(MSG_DONTWAIT);
    if (length < 0 && waitMs == 0) return NoDatagram;
  }
#ifdef __linux__
  ReceiveStamp = SoftwareStamp(message);
#endif
  return static_cast<int>(length);
}
