#pragma once
// Small helpers shared by the benchmark programs: stopwatches, their arguments and a client
// socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline std::int64_t ReadNanoseconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Wall time, for anything that waits (the exchanges).
inline std::int64_t MonotonicNanoseconds() {
  return ReadNanoseconds(CLOCK_MONOTONIC);
}

// CPU time of the calling thread, for loops that only compute: on a machine shared with
// other work this leaves out the time that the others run.
inline std::int64_t ThreadCpuNanoseconds() {
  return ReadNanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

struct TResponderPorts {
  int Reference;
  int Test;
};

// The ports of the two bench responders, the arguments of the programs that run against
// them; a program without them ends with its usage line.
inline TResponderPorts ResponderPortArguments(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s REFERENCE-PORT TEST-PORT\n", argv[0]);
    std::exit(2);
  }
  return {std::atoi(argv[1]), std::atoi(argv[2])};
}

// Every benchmark program prints its figure as one number of milliseconds.
inline void PrintMilliseconds(std::int64_t nanoseconds) {
  std::printf("%.3f\n", static_cast<double>(nanoseconds) / 1e6);
}

// A UDP socket connected to a loopback address (host order), whose receives wait at most
// the exchange's 48 ms; ends the program if that fails.
inline int ConnectLoopback(std::uint32_t host, int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  peer.sin_addr.s_addr = htonl(host);
  timeval timeout{0, 48'000};
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
    std::perror("baseline socket");
    std::exit(1);
  }
  return fd;
}
