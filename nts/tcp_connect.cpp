#include "tcp_connect.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "nts_error.h"
#include "socket_address.h"

namespace nts {

namespace {

[[noreturn]] void ThrowConnectFailure(int error) {
  if (error == ECONNREFUSED) throw ENtsKeFailure("connection refused");
  throw ENtsKeFailure("cannot connect: " + std::system_category().message(error));
}

}  // namespace

TTcpSocket::~TTcpSocket() {
  if (Descriptor >= 0) close(Descriptor);
}

bool WaitForSocket(int descriptor, bool forWriting, TDeadline deadline) {
  using namespace std::chrono;
  pollfd wanted{descriptor, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  while (true) {
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;
    const int ready = poll(&wanted, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      throw ENtsKeFailure("cannot wait for the connection: " +
                          std::system_category().message(errno));
    }
  }
}

TTcpSocket ConnectTcp(const TIpAddress& address, std::uint16_t port, TDeadline deadline) {
  const TSocketAddress peer = ToSocketAddress(address, port);
  TTcpSocket socket(
      ::socket(peer.Storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.Get() < 0) ThrowConnectFailure(errno);
  if (connect(socket.Get(), peer.Get(), peer.Size) == 0) return socket;
  if (errno != EINPROGRESS) ThrowConnectFailure(errno);
  if (!WaitForSocket(socket.Get(), true, deadline)) {
    throw ENtsKeFailure("no connection before the time-out");
  }
  int error = 0;
  socklen_t size = sizeof(error);
  if (getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error != 0) ThrowConnectFailure(error);
  return socket;
}

}  // namespace nts
