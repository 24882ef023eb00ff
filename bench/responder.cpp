// Two minimal NTP responders on loopback for the exchange benchmarks: one thread per UDP
// socket, each answering every client request at once with the clock's time, and a control
// (mode 6) query with a short version text. Prints the two ports on one line, then serves
// until it is killed. With --same-port: on 127.0.0.1 and 127.0.0.2 at one port, which it
// prints, for a command line that gives both servers one port; and at that port on 127.0.0.3
// to 127.0.0.52, sockets that never answer (silent servers, for serve's burst of probes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr std::uint32_t NtpUnixOffset = 2'208'988'800u;
constexpr char VersionData[] = "version=\"bench responder\"";

void StoreBigEndian32(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}

void StoreNow(std::uint8_t* stamp) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  StoreBigEndian32(static_cast<std::uint32_t>(ts.tv_sec) + NtpUnixOffset, stamp);
  StoreBigEndian32(
      static_cast<std::uint32_t>((static_cast<std::uint64_t>(ts.tv_nsec) << 32) / 1'000'000'000u),
      stamp + 4);
}

int OpenLoopbackSocket(std::uint32_t host = INADDR_LOOPBACK, int port = 0) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("responder socket");
    std::exit(1);
  }
  return fd;
}

int LocalPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

[[noreturn]] void Serve(int fd) {
  std::uint8_t packet[512];
  for (;;) {
    sockaddr_in peer{};
    socklen_t peerSize = sizeof peer;
    const ssize_t length =
        ::recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
    if (length < 1) continue;
    std::size_t replyLength = 48;
    if ((packet[0] & 7) == 6 && length >= 12) {
      packet[1] |= 0x80;  // response
      const std::size_t count = sizeof VersionData - 1;
      packet[10] = 0;
      packet[11] = static_cast<std::uint8_t>(count);
      std::memcpy(packet + 12, VersionData, count);
      replyLength = 12 + count;
    } else if (length >= 48) {
      StoreNow(packet + 32);                     // receive
      std::memcpy(packet + 24, packet + 40, 8);  // originate := request's transmit
      packet[0] = 0x1C;                          // LI 0, version 3, server
      packet[1] = 1;
      std::memcpy(packet + 16, packet + 32, 8);  // reference
      StoreNow(packet + 40);                     // transmit
    } else {
      continue;
    }
    ::sendto(fd, packet, replyLength, 0, reinterpret_cast<sockaddr*>(&peer), peerSize);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool samePort = argc == 2 && std::strcmp(argv[1], "--same-port") == 0;
  const int reference = OpenLoopbackSocket();
  const int test = samePort ? OpenLoopbackSocket(INADDR_LOOPBACK + 1, LocalPort(reference))
                            : OpenLoopbackSocket();
  if (samePort) {
    for (std::uint32_t silent = 3; silent <= 52; ++silent) {
      OpenLoopbackSocket(INADDR_LOOPBACK + silent - 1, LocalPort(reference));
    }
    std::printf("%d\n", LocalPort(reference));
  } else {
    std::printf("%d %d\n", LocalPort(reference), LocalPort(test));
  }
  std::fflush(stdout);
  std::thread second(Serve, test);
  Serve(reference);
}
