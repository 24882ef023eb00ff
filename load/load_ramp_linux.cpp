// The load ramp on Linux: one connected UDP socket per source, requests paced on the
// monotonic clock and sent in batches with sendmmsg, replies read with recvmmsg together with
// the kernel's receive time, all on one thread. A source's replies are read before it sends
// (at every turn while it waits for a pair's first reply, else every ReadAfter requests) and
// all sources' at least every ReadAllNs: no socket sits in a poll set while the requests
// leave, as one would wake its waiters for every packet sent.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

#include "address_scope.h"
#include "load_ledger.h"
#include "load_ramp.h"
#include "pacer.h"
#include "socket_address.h"

namespace {

constexpr int MaxBatch = 64;
constexpr std::int64_t LoadSendGraceNs = 10'000'000;
// Every source's replies are read at least this often, so that none waits in its socket
// until its request's slot in the book is taken by a newer one (a second at the top rate).
constexpr std::int64_t ReadAllNs = 250'000'000;
// A socket's default receive buffer (212,992 bytes) holds 256 short datagrams. A source reads
// its replies before it sends whenever more than ReadAfter of its requests would else have
// left since it last read: their replies fill half of that room at most, the other half is
// left for duplicates and strays.
constexpr std::uint64_t ReadAfter = 128;
// A call carries at least the requests that come due within BatchWindowSeconds (at most
// MaxBatch): at a million a second 64, sent as cheaply as the kernel allows, and below about
// 15,000 a second one, each source in turn. A request waits for its batch less than that
// window, about as long as a sleeping sender wakes up late anyway (50 us of timer slack).
constexpr double BatchWindowSeconds = 64e-6;
// A sender this many requests behind its times sends at least MinBehindBatch to one source in
// one call: one call a request would cost more than the requests. Less far behind, each source
// in turn takes its batch, so that pairs and sources stay evenly spread.
constexpr std::uint64_t FarBehind = 64;
constexpr std::uint64_t MinBehindBatch = 16;
// Sources of a loopback server bind 127.1.0.1, 127.1.0.2, ...: the server sees N clients.
constexpr std::uint32_t FirstSourceAddress = 0x7F010001;
// Room for a datagram a little longer than a plain reply; longer ones are cut (and judged).
constexpr std::size_t ReceiveSize = 64;

volatile std::sig_atomic_t InterruptCaught = 0;

extern "C" void OnInterrupt(int) {
  InterruptCaught = 1;
}

// Ctrl-C sets a flag while the ramp runs; without SA_RESTART a wait ends at once.
class TInterruptCatch {
 public:
  explicit TInterruptCatch(bool active) : Active(active) {
    InterruptCaught = 0;
    if (!Active) return;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &Previous);
  }
  ~TInterruptCatch() {
    if (Active) sigaction(SIGINT, &Previous, nullptr);
  }
  TInterruptCatch(const TInterruptCatch&) = delete;
  TInterruptCatch& operator=(const TInterruptCatch&) = delete;

 private:
  bool Active;
  struct sigaction Previous {};
};

std::int64_t ClockNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Port unreachable reaches a connected socket as ECONNREFUSED: "connection reset", as in run.
[[noreturn]] void ThrowErrno(int error) {
  ThrowSocketError(error == ECONNREFUSED ? SocketErrorConnectionReset : error);
}

std::string AddressText(const TIpAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  const int family = address.Family == TAddressFamily::IPv4 ? AF_INET : AF_INET6;
  inet_ntop(family, address.Bytes.data(), text, sizeof text);
  return text;
}

// The sources' sockets, each connected to the server.
class TLoadSources {
 public:
  TLoadSources(const TIpAddress& server, int port, int count) {
    const bool ownAddresses = server.Family == TAddressFamily::IPv4 && IsLoopbackAddress(server);
    const TSocketAddress peer = ToSocketAddress(server, static_cast<std::uint16_t>(port));
    std::uint32_t nextAddress = FirstSourceAddress;
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(SystemFamily(server.Family), SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (fd < 0) ThrowErrno(errno);
      Sockets.push_back(fd);
      TSocketAddress local = AnyAddress(server.Family);
      if (ownAddresses) {
        if (TIpAddress::FromIPv4(nextAddress) == server) ++nextAddress;
        local = ToSocketAddress(TIpAddress::FromIPv4(nextAddress++), 0);
      }
      const int on = 1;
      setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
      if (::bind(fd, local.Get(), local.Size) != 0) ThrowErrno(errno);
      if (::connect(fd, peer.Get(), peer.Size) != 0) ThrowErrno(errno);
    }
    Addresses = ownAddresses ? count : 1;
    UnreadCounts.assign(Sockets.size(), 0);
    // The batches' headers stay as they are: each call only fills in the packets (and a
    // receive gives back the room for the control data it used).
    for (int i = 0; i < MaxBatch; ++i) {
      SendParts[i] = {&SendPackets[i], NTPPacketSize};
      SendMessages[i].msg_hdr.msg_iov = &SendParts[i];
      SendMessages[i].msg_hdr.msg_iovlen = 1;
      Parts[i] = {Buffers[i].data(), ReceiveSize};
      Messages[i].msg_hdr.msg_iov = &Parts[i];
      Messages[i].msg_hdr.msg_iovlen = 1;
      Messages[i].msg_hdr.msg_control = Controls[i].data();
      Messages[i].msg_hdr.msg_controllen = Controls[i].size();
    }
  }
  ~TLoadSources() {
    for (const int fd : Sockets) ::close(fd);
  }
  TLoadSources(const TLoadSources&) = delete;
  TLoadSources& operator=(const TLoadSources&) = delete;

  std::size_t Count() const { return Sockets.size(); }
  int Addresses = 0;

  // Where the next batch's requests go before Send.
  TNTPPacket* SendBatch() { return SendPackets.data(); }

  // Sends the first count packets of SendBatch() from source as one batch (more calls only if
  // the system takes less).
  void Send(std::uint32_t source, int count) {
    UnreadCounts[source] += static_cast<std::uint64_t>(count);
    for (int done = 0; done < count;) {
      const int sent = sendmmsg(Sockets[source], SendMessages.data() + done,
                                static_cast<unsigned>(count - done), MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno);
      }
      done += sent;
    }
  }

  // The requests source sent since it last read its replies.
  std::uint64_t Unread(std::uint32_t source) const { return UnreadCounts[source]; }

  // Hands every datagram waiting on source's socket to the ledger.
  void Receive(std::uint32_t source, TLoadLedger& ledger) {
    UnreadCounts[source] = 0;
    for (;;) {
      const int got = recvmmsg(Sockets[source], Messages.data(), MaxBatch, MSG_DONTWAIT, nullptr);
      if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR) continue;
        ThrowErrno(errno);
      }
      for (int i = 0; i < got; ++i) {
        msghdr& header = Messages[i].msg_hdr;
        ledger.TakeReply(source, Buffers[i].data(), static_cast<int>(Messages[i].msg_len),
                         ReceiveTimeNs(header));
        header.msg_controllen = Controls[i].size();
      }
      if (got < MaxBatch) return;
    }
  }

  // The same for every source.
  void ReceiveAll(TLoadLedger& ledger) {
    for (std::uint32_t source = 0; source < Sockets.size(); ++source) Receive(source, ledger);
  }

 private:
  // The kernel's receive time of a datagram, else the clock now.
  static std::int64_t ReceiveTimeNs(msghdr& message) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        return static_cast<std::int64_t>(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
      }
    }
    return ClockNs(CLOCK_REALTIME);
  }

  std::vector<int> Sockets;
  std::vector<std::uint64_t> UnreadCounts;  // by source: requests sent since it last read
  std::array<TNTPPacket, MaxBatch> SendPackets{};
  std::array<mmsghdr, MaxBatch> SendMessages{};
  std::array<iovec, MaxBatch> SendParts{};
  std::array<mmsghdr, MaxBatch> Messages{};
  std::array<iovec, MaxBatch> Parts{};
  std::array<std::array<std::uint8_t, ReceiveSize>, MaxBatch> Buffers{};
  std::array<std::array<char, CMSG_SPACE(sizeof(timespec))>, MaxBatch> Controls{};
};

// Sleeps until monotonic time ns; Ctrl-C ends the sleep early.
void SleepUntil(std::int64_t ns) {
  const timespec until{static_cast<time_t>(ns / 1'000'000'000),
                       static_cast<long>(ns % 1'000'000'000)};
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

// One step: sends at the pacer's times, each source in turn (a backlog spread over the sources
// in batches), then waits for the replies. A generator that falls behind
// catches up, and the time that took lowers the achieved rate; one far behind stops at twice the
// step's time. False when Ctrl-C ended the step.
bool RunStep(TLoadSources& sources, TLoadLedger& ledger, double rate, double seconds,
             std::uint32_t& nextSource) {
  const TPacer pacer(rate, seconds);
  const auto hardEndNs = static_cast<std::int64_t>(2 * seconds * 1e9);
  const auto sourceCount = static_cast<std::uint64_t>(sources.Count());
  TNTPPacket* batch = sources.SendBatch();
  const auto minBatch =
      std::clamp<std::uint64_t>(static_cast<std::uint64_t>(rate * BatchWindowSeconds), 1, MaxBatch);
  const std::int64_t start = ClockNs(CLOCK_MONOTONIC);
  std::int64_t elapsed = 0;            // since the start, as last read
  std::int64_t lastSendNs = 0;         // after the start, when the last request was due and sent
  std::int64_t readAllNs = ReadAllNs;  // after the start, when every source's replies are read
  std::uint64_t sent = 0;
  for (;;) {
    if (InterruptCaught) return false;
    const std::uint64_t due = pacer.DueAt(elapsed);
    while (sent < due && (due - sent >= minBatch || due == pacer.Planned())) {
      const std::uint64_t backlog = due - sent;
      std::uint64_t share = std::max((backlog + sourceCount - 1) / sourceCount, minBatch);
      if (backlog >= FarBehind) share = std::max(share, MinBehindBatch);
      const int count = static_cast<int>(std::min({share, backlog, std::uint64_t{MaxBatch}}));
      // The source's replies first where one may wait for them: a source of interleaved
      // pairs that has its first reply then sends the pair's second request.
      if (ledger.AwaitsFirstReply(nextSource) ||
          sources.Unread(nextSource) + static_cast<std::uint64_t>(count) > ReadAfter) {
        sources.Receive(nextSource, ledger);
      }
      const std::int64_t wallNs = ClockNs(CLOCK_REALTIME);
      for (int i = 0; i < count; ++i) batch[i] = ledger.NextRequest(nextSource, wallNs);
      sources.Send(nextSource, count);
      sent += count;
      lastSendNs = elapsed;
      nextSource = static_cast<std::uint32_t>((nextSource + 1) % sourceCount);
    }
    if (sent >= pacer.Planned() || elapsed >= hardEndNs) break;
    if (elapsed >= readAllNs) {
      sources.ReceiveAll(ledger);
      readAllNs = elapsed + ReadAllNs;
    }
    // Until the next batch is due.
    const std::uint64_t last = std::min(sent + minBatch, pacer.Planned()) - 1;
    const std::int64_t wake = std::min(pacer.DueTimeNs(last), readAllNs);
    elapsed = ClockNs(CLOCK_MONOTONIC) - start;
    if (elapsed < wake) {
      SleepUntil(start + wake);
      elapsed = ClockNs(CLOCK_MONOTONIC) - start;
    }
  }
  // The kernel stamps each reply as it comes: reading them in rounds changes none of its times.
  const std::int64_t waitEnd = ClockNs(CLOCK_MONOTONIC) + LoadReplyWaitNs;
  for (std::int64_t now = ClockNs(CLOCK_MONOTONIC); now < waitEnd; now = ClockNs(CLOCK_MONOTONIC)) {
    SleepUntil(std::min(waitEnd, now + ReadAllNs));
    if (InterruptCaught) return false;
    sources.ReceiveAll(ledger);
  }
  // Evenly paced, the last request leaves one interval before the step's end; a busy machine
  // may wake the sender up to LoadSendGraceNs late for it without lowering the rate.
  const double lateSeconds = static_cast<double>(lastSendNs - LoadSendGraceNs) * 1e-9 + 1 / rate;
  ledger.FinishStep(std::max(seconds, lateSeconds));
  return true;
}

}  // namespace

bool LoadSupported() {
  return true;
}

TLoadReport RunLoadRamp(const TLoadPlan& plan, const TIpAddress& address, int port,
                        const TLoadHooks& hooks) {
  TLoadReport report;
  report.AddressText = AddressText(address);
  report.Port = port;
  report.Sources = plan.Sources;
  const TInterruptCatch interrupt(hooks.CatchInterrupt);
  const std::vector<double> rates = RampRates(plan);
  // Half the sources ask in interleaved pairs, the other half in basic mode.
  std::vector<bool> interleaved(static_cast<std::size_t>(plan.Sources));
  for (std::size_t i = 0; i < interleaved.size(); ++i)
    interleaved[i] = plan.Interleaved && i % 2 == 0;
  std::random_device seed;
  TLoadLedger ledger(TLoadLedger::CapacityFor(rates.back()), seed(), interleaved);
  std::size_t stepsMade = 0;
  try {
    TLoadSources sources(address, port, plan.Sources);
    report.SourceAddresses = sources.Addresses;
    std::uint32_t nextSource = 0;
    for (std::size_t k = 0; k < rates.size(); ++k) {
      ledger.StartStep(rates[k], plan.Interleaved);
      if (!RunStep(sources, ledger, rates[k], plan.StepSeconds, nextSource)) {
        report.Stop = TLoadStop::Interrupted;
        break;
      }
      ++stepsMade;
      if (hooks.OnStep) hooks.OnStep(ledger.Steps().back());
      if (const auto stop = StopAfterStep(ledger.Steps().back(), plan, k + 1 == rates.size())) {
        report.Stop = *stop;
        break;
      }
    }
  } catch (const ESocketError& e) {
    report.Stop = TLoadStop::SocketError;
    report.Error = e;
  }
  report.Steps.assign(ledger.Steps().begin(), ledger.Steps().begin() + stepsMade);
  return report;
}
