// The load generator against a sink that never answers (a UDP socket on 127.0.0.1 that is
// never read), and the bare sendmmsg loop that sends the same 48-byte packets from the same
// source addresses (127.1.0.1, 127.1.0.2, ...) in batches of 64: requests a second of wall time
// and of CPU time, and peak memory. The sink asks the kernel for receive stamps, as an NTP
// server does: the kernel then stamps every datagram on the machine, whoever sends it, and the
// generator's own sockets ask for the same, so that without it the bare loop would be measured
// on a machine that stamps nothing and the generator on one that stamps everything.
//   bench_load generator RATE SECONDS SOURCES   one step at RATE: "wall-rate cpu-rate rss-kB"
//   bench_load bare COUNT SOURCES               COUNT packets: "wall-rate cpu-rate"
//   bench_load bare-unstamped COUNT SOURCES     the same to a sink that asks for no stamps
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "load_ramp.h"
#include "ntp_definitions.h"

namespace {

std::int64_t ProcessCpuNanoseconds() {
  return ReadNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
}

long PeakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A socket bound to 127.0.0.1 and a free port that nobody reads: datagrams fill its buffer,
// then the kernel drops them. stamped: it asks for receive stamps.
int OpenSink(std::uint16_t& port, bool stamped) {
  const int sink = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  if (stamped) setsockopt(sink, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(sink, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(sink, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("sink");
    std::exit(1);
  }
  port = ntohs(address.sin_port);
  return sink;
}

int Generator(double rate, double seconds, int sources) {
  std::uint16_t port = 0;
  const int sink = OpenSink(port, true);
  TLoadPlan plan;
  plan.RateFrom = plan.RateTo = rate;
  plan.StepSeconds = seconds;
  plan.Sources = sources;
  plan.MaxLossPercent = 100;
  const std::int64_t cpuStart = ProcessCpuNanoseconds();
  const TLoadReport report = RunLoadRamp(plan, *ParseAddressLiteral("127.0.0.1"), port);
  const double cpuSeconds = static_cast<double>(ProcessCpuNanoseconds() - cpuStart) * 1e-9;
  close(sink);
  if (report.Steps.size() != 1) {
    std::fprintf(stderr, "bench_load: the step did not end (%s)\n",
                 report.Error ? report.Error->what() : "?");
    return 1;
  }
  const TLoadStep& step = report.Steps[0];
  std::printf("%.0f %.0f %ld\n", step.RateAchieved, static_cast<double>(step.Sent) / cpuSeconds,
              PeakRssKilobytes());
  return 0;
}

int Bare(long count, int sourceCount, bool stamped) {
  std::uint16_t port = 0;
  const int sink = OpenSink(port, stamped);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  peer.sin_port = htons(port);
  std::vector<int> sockets;
  for (int i = 0; i < sourceCount; ++i) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(0x7F010001 + static_cast<std::uint32_t>(i));
    if (bind(s, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
      std::perror("source");
      return 1;
    }
    sockets.push_back(s);
  }
  constexpr int batch = 64;
  std::array<std::array<std::uint8_t, NTPPacketSize>, batch> packets{};
  std::array<iovec, batch> parts{};
  std::array<mmsghdr, batch> messages{};
  for (int i = 0; i < batch; ++i) {
    packets[i][0] = 0x23;
    parts[i] = {packets[i].data(), NTPPacketSize};
    messages[i].msg_hdr.msg_iov = &parts[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  const std::int64_t cpuStart = ProcessCpuNanoseconds();
  const std::int64_t wallStart = MonotonicNanoseconds();
  long sent = 0;
  for (std::size_t s = 0; sent < count; s = (s + 1) % sockets.size()) {
    const int n = sendmmsg(sockets[s], messages.data(), batch, 0);
    if (n < 0) {
      std::perror("sendmmsg");
      return 1;
    }
    sent += n;
  }
  const double wall = static_cast<double>(MonotonicNanoseconds() - wallStart) * 1e-9;
  const double cpu = static_cast<double>(ProcessCpuNanoseconds() - cpuStart) * 1e-9;
  std::printf("%.0f %.0f\n", static_cast<double>(sent) / wall, static_cast<double>(sent) / cpu);
  for (const int s : sockets) close(s);
  close(sink);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generator" && argc == 5) {
    return Generator(std::atof(argv[2]), std::atof(argv[3]), std::atoi(argv[4]));
  }
  if ((mode == "bare" || mode == "bare-unstamped") && argc == 4) {
    return Bare(std::atol(argv[2]), std::atoi(argv[3]), mode == "bare");
  }
  std::fprintf(
      stderr,
      "usage: bench_load generator RATE SECONDS SOURCES | bare[-unstamped] COUNT SOURCES\n");
  return 2;
}
