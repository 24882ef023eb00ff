// Baseline of a whole ntpprobe-cli run process: the least a program can do for the same
// exchanges. Asks each of 127.0.0.1 and 127.0.0.2 (one port) for its version once (mode 6),
// then makes 2500 paired exchanges as bench_exchange_baseline does, and exits. Timed from
// outside, start and exit included.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"

namespace {

// A read-variables control request for the system variables, as the version query sends.
void AskVersion(int fd) {
  std::uint8_t request[12]{0x16, 0x02, 0x01};
  std::uint8_t reply[512];
  ::send(fd, request, sizeof request, 0);
  ::recv(fd, reply, sizeof reply, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int reference = ConnectLoopback(INADDR_LOOPBACK, port);
  const int test = ConnectLoopback(INADDR_LOOPBACK + 1, port);
  AskVersion(reference);
  AskVersion(test);
  std::uint8_t request[48]{0x0B};
  std::uint8_t reply[48];
  timespec sendTime{};
  timespec receiveTime{};
  for (int call = 0; call < 2500; ++call) {
    clock_gettime(CLOCK_REALTIME, &sendTime);
    ::send(reference, request, sizeof request, 0);
    ::recv(reference, reply, sizeof reply, 0);
    clock_gettime(CLOCK_REALTIME, &receiveTime);
    ::send(test, request, sizeof request, 0);
    ::recv(test, reply, sizeof reply, 0);
  }
  return 0;
}
