// Baseline of a run: the least a client can do for 2500 paired exchanges. Per pair: read
// the clock, send 48 bytes on a connected socket, wait for the reply (48 ms time-out), read
// the clock, the same with the second server. The first pair is a warm-up; prints the time
// of the other 2499 pairs in milliseconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "bench_support.h"

int main(int argc, char** argv) {
  const TResponderPorts ports = ResponderPortArguments(argc, argv);
  const int reference = ConnectLoopback(INADDR_LOOPBACK, ports.Reference);
  const int test = ConnectLoopback(INADDR_LOOPBACK, ports.Test);
  std::uint8_t request[48]{0x0B};
  std::uint8_t reply[48];
  timespec sendTime{};
  timespec receiveTime{};
  std::int64_t begin = 0;
  int lost = 0;
  for (int call = 0; call < 2500; ++call) {
    if (call == 1) begin = MonotonicNanoseconds();
    clock_gettime(CLOCK_REALTIME, &sendTime);
    ::send(reference, request, sizeof request, 0);
    if (::recv(reference, reply, sizeof reply, 0) <= 0) ++lost;
    clock_gettime(CLOCK_REALTIME, &receiveTime);
    ::send(test, request, sizeof request, 0);
    if (::recv(test, reply, sizeof reply, 0) <= 0) ++lost;
  }
  const std::int64_t end = MonotonicNanoseconds();
  PrintMilliseconds(end - begin);
  if (lost != 0) std::fprintf(stderr, "%d replies timed out\n", lost);
  return 0;
}
