#include "ntp_responder.h"

#ifdef _WIN32
#include "windows_api.h"
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "clocks.h"
#include "ntp_header.h"
#include "socket_address.h"

namespace {

constexpr std::int64_t NtpUnixEpochSeconds = 2'208'988'800;
constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

#ifdef _WIN32
// Winsock in place of the BSD calls the responder uses.
using socklen_t = int;
constexpr auto poll = WSAPoll;

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error("TNtpResponder: " + what + ": Winsock error " +
                            std::to_string(WSAGetLastError()));
}

TSocketHandle OpenUdpSocket(TAddressFamily family) {
  return ::socket(SystemFamily(family), SOCK_DGRAM, IPPROTO_UDP);
}

void CloseSocket(TSocketHandle socket) {
  ::closesocket(socket);
}

// The wake-up channel: one loopback UDP socket that sends to itself.
bool OpenWakeChannel(TSocketHandle (&ends)[2]) {
  const SOCKET wake = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (wake == INVALID_SOCKET) return false;
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof self;
  if (::bind(wake, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ||
      ::getsockname(wake, reinterpret_cast<sockaddr*>(&self), &size) != 0 ||
      ::connect(wake, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
    ::closesocket(wake);
    return false;
  }
  ends[0] = ends[1] = wake;
  return true;
}

void Wake(TSocketHandle (&ends)[2]) {
  const char stop = 'x';
  ::send(ends[1], &stop, 1, 0);
}

void CloseWakeChannel(TSocketHandle (&ends)[2]) {
  ::closesocket(ends[0]);
}
#else
std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error("TNtpResponder: " + what + ": " + std::strerror(errno));
}

TSocketHandle OpenUdpSocket(TAddressFamily family) {
  return ::socket(SystemFamily(family), SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

void CloseSocket(TSocketHandle socket) {
  ::close(socket);
}

bool OpenWakeChannel(TSocketHandle (&ends)[2]) {
  return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
}

void Wake(TSocketHandle (&ends)[2]) {
  const char stop = 'x';
  [[maybe_unused]] const auto written = ::write(ends[1], &stop, 1);
}

void CloseWakeChannel(TSocketHandle (&ends)[2]) {
  ::close(ends[0]);
  ::close(ends[1]);
}
#endif

void Store(const TNTPTimestamp& stamp, std::uint8_t* bytes) {
  std::copy(stamp.Seconds.begin(), stamp.Seconds.end(), bytes);
  std::copy(stamp.Fraction.begin(), stamp.Fraction.end(), bytes + 4);
}

// The loopback address a responder serves on; throws for anything but an address literal.
TIpAddress ParseServingAddress(const std::string& address) {
  const auto parsed = ParseAddressLiteral(address);
  if (!parsed) throw std::invalid_argument("TNtpResponder: not an IP address: " + address);
  return *parsed;
}

void SendTo(TSocketHandle socket, const std::vector<std::vector<std::uint8_t>>& datagrams,
            const TIpAddress& address, std::uint16_t port) {
  const TSocketAddress peer = ToSocketAddress(address, port);
  for (const auto& datagram : datagrams) {
    ::sendto(socket, reinterpret_cast<const char*>(datagram.data()),
             static_cast<int>(datagram.size()), 0, peer.Get(), peer.Size);
  }
}

}  // namespace

TNTPTimestamp AddNanoseconds(const TNTPTimestamp& stamp, std::int64_t offsetNs) {
  // 64-bit NTP arithmetic: wraps like the era does.
  const std::uint64_t raw = NTPTimestampToRaw(stamp);
  std::int64_t seconds = offsetNs / NanosecondsPerSecond;
  std::int64_t rest = offsetNs % NanosecondsPerSecond;
  if (rest < 0) {
    rest += NanosecondsPerSecond;
    --seconds;
  }
  const std::uint64_t offset = (static_cast<std::uint64_t>(seconds) << 32) +
                               (static_cast<std::uint64_t>(rest) << 32) / NanosecondsPerSecond;
  const std::uint64_t sum = raw + offset;
  return MakeTimestamp(static_cast<std::uint32_t>(sum >> 32), static_cast<std::uint32_t>(sum));
}

TNTPTimestamp NtpTimestampFromReading(const TClockReading& reading, std::int64_t offsetNs) {
  const auto seconds = static_cast<std::uint32_t>(reading.Seconds + NtpUnixEpochSeconds);
  const auto fraction = static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(reading.Nanoseconds) << 32) / NanosecondsPerSecond);
  return AddNanoseconds(MakeTimestamp(seconds, fraction), offsetNs);
}

std::vector<std::uint8_t> BuildNtpReply(const TNtpReplyPlan& plan,
                                        const TReceivedRequest& request) {
  std::vector<std::uint8_t> reply(NTPPacketSize, 0);
  reply[0] = plan.LiVnMode;
  reply[1] = plan.Stratum;
  std::copy(plan.ReferenceId.begin(), plan.ReferenceId.end(), reply.begin() + 12);

  const TNTPTimestamp receive = plan.Receive.value_or(NtpTimestampFromReading(request.Arrival));
  TNTPTimestamp originate{};
  if (plan.Originate) {
    originate = *plan.Originate;
  } else if (request.Bytes.size() >= NTPPacketSize) {
    originate = TimestampAt(request.Bytes, 40);
  }
  Store(plan.Reference.value_or(receive), reply.data() + 16);
  Store(originate, reply.data() + 24);
  Store(receive, reply.data() + 32);
  Store(plan.Transmit.value_or(AddNanoseconds(receive, plan.TransmitAfterReceiveNs)),
        reply.data() + 40);
  if (plan.Length) reply.resize(*plan.Length, 0);
  return reply;
}

namespace {

TResponderAction PlannedAction(const TNtpReplyPlan& plan, const TReceivedRequest& request) {
  TResponderAction action{plan.Delay, {}};
  const auto datagram = BuildNtpReply(plan, request);
  for (int copy = 0; copy < plan.Copies; ++copy) action.Datagrams.push_back(datagram);
  return action;
}

}  // namespace

TResponderRule NtpReply(TNtpReplyPlan plan) {
  return [plan](const TReceivedRequest& request) { return PlannedAction(plan, request); };
}

bool InInterleavedForm(const std::vector<std::uint8_t>& request) {
  if (request.size() < NTPPacketSize || ((request[0] >> 3) & 7) != 4) return false;
  const std::uint64_t originate = NTPTimestampToRaw(TimestampAt(request, 24));
  const std::uint64_t receive = NTPTimestampToRaw(TimestampAt(request, 32));
  const std::uint64_t transmit = NTPTimestampToRaw(TimestampAt(request, 40));
  return receive != 0 && transmit != 0 && receive != transmit && (originate & 1) != 0;
}

TResponderRule InterleavedReply(TInterleavedPlan plan) {
  struct TState {
    std::map<std::uint64_t, TNTPTimestamp> WrittenTransmit;  // by the reply's Receive
    std::size_t Interleaved = 0;                             // interleaved replies so far
    std::deque<std::int64_t> RecentArrivalsNs;               // within the rate window
  };
  // Shared by the rule's copies; used on the responder's thread only.
  auto state = std::make_shared<TState>();
  return [plan = std::move(plan), state](const TReceivedRequest& request) {
    TNtpReplyPlan reply = plan.Reply;
    const std::int64_t arrivalNs = request.Arrival.TotalNanoseconds();
    const std::int64_t windowNs = std::chrono::nanoseconds(plan.RateWindow).count();
    state->RecentArrivalsNs.push_back(arrivalNs);
    while (state->RecentArrivalsNs.front() <= arrivalNs - windowNs) {
      state->RecentArrivalsNs.pop_front();
    }
    const TNTPTimestamp arrival = NtpTimestampFromReading(request.Arrival);
    reply.Receive = MakeTimestamp(LoadBigEndian32(arrival.Seconds.data()),
                                  LoadBigEndian32(arrival.Fraction.data()) | 1);
    reply.Transmit = AddNanoseconds(*reply.Receive, reply.TransmitAfterReceiveNs);
    if (InInterleavedForm(request.Bytes)) {
      const std::uint64_t originate = NTPTimestampToRaw(TimestampAt(request.Bytes, 24));
      const TNTPTimestamp written = *reply.Transmit;
      const auto entry = state->WrittenTransmit.find(originate);
      if (entry != state->WrittenTransmit.end()) {
        const double rate = static_cast<double>(state->RecentArrivalsNs.size()) * 1e9 /
                            static_cast<double>(windowNs);
        const std::int64_t errorNs =
            plan.TxErrorAtRate ? plan.TxErrorAtRate(rate)
                               : plan.TxErrorsNs[state->Interleaved % plan.TxErrorsNs.size()];
        ++state->Interleaved;
        reply.Originate = TimestampAt(request.Bytes, 32);
        reply.Transmit = AddNanoseconds(entry->second, errorNs);
        state->WrittenTransmit.erase(entry);
      }
      state->WrittenTransmit[NTPTimestampToRaw(*reply.Receive)] = written;
    }
    return PlannedAction(reply, request);
  };
}

TResponderRule ReplyFrom(const std::string& address, TResponderRule rule) {
  const TIpAddress from = ParseServingAddress(address);
  // The socket lives as long as the rule (and its copies) do.
  auto socket = std::shared_ptr<TSocketHandle>(new TSocketHandle(OpenUdpSocket(from.Family)),
                                               [](TSocketHandle* handle) {
                                                 if (*handle != NoSocket) CloseSocket(*handle);
                                                 delete handle;
                                               });
  if (*socket == NoSocket) throw SystemError("socket");
  const TSocketAddress local = ToSocketAddress(from, 0);
  if (::bind(*socket, local.Get(), local.Size) != 0) throw SystemError("bind " + address);
  return [socket, rule = std::move(rule)](const TReceivedRequest& request) {
    SendTo(*socket, rule(request).Datagrams, request.SourceAddress, request.SourcePort);
    return TResponderAction{};
  };
}

std::vector<std::uint8_t> BuildControlReply(const std::string& data,
                                            const TReceivedRequest& request) {
  return BuildControlFragment(data, 0, false, request);
}

std::vector<std::uint8_t> BuildControlFragment(const std::string& data, std::size_t offset,
                                               bool more, const TReceivedRequest& request) {
  // Header, then the data padded with zeros to a multiple of 4 bytes.
  std::vector<std::uint8_t> reply(12 + (data.size() + 3) / 4 * 4, 0);
  reply[0] = 0x16;                // version 2, mode 6
  reply[1] = more ? 0xA2 : 0x82;  // response, more, read variables
  if (request.Bytes.size() >= 4) {
    reply[2] = request.Bytes[2];
    reply[3] = request.Bytes[3];
  }
  reply[8] = static_cast<std::uint8_t>(offset >> 8);
  reply[9] = static_cast<std::uint8_t>(offset);
  reply[10] = static_cast<std::uint8_t>(data.size() >> 8);
  reply[11] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), reply.begin() + 12);
  return reply;
}

TResponderRule ControlReply(std::string data, std::chrono::milliseconds delay) {
  return [data = std::move(data), delay](const TReceivedRequest& request) {
    return TResponderAction{delay, {BuildControlReply(data, request)}};
  };
}

TResponderRule FragmentedControlReply(std::string data, std::size_t fragmentSize,
                                      std::vector<std::size_t> send,
                                      std::chrono::milliseconds delay) {
  return [data = std::move(data), fragmentSize, send = std::move(send),
          delay](const TReceivedRequest& request) {
    const std::size_t fragments = (data.size() + fragmentSize - 1) / fragmentSize;
    TResponderAction action{delay, {}};
    for (const std::size_t number : send) {
      const std::size_t offset = number * fragmentSize;
      action.Datagrams.push_back(BuildControlFragment(data.substr(offset, fragmentSize), offset,
                                                      number + 1 < fragments, request));
    }
    return action;
  };
}

TResponderRule RawReply(std::vector<std::uint8_t> bytes, std::chrono::milliseconds delay) {
  return [bytes = std::move(bytes), delay](const TReceivedRequest&) {
    return TResponderAction{delay, {bytes}};
  };
}

TResponderRule Silence() {
  return [](const TReceivedRequest&) { return TResponderAction{}; };
}

std::uint16_t ClosedUdpPort(const std::string& address) {
  TNtpResponder probe(address);
  return probe.Port();
}

bool RunningUnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

std::string SecondLoopbackHost() {
  return RunningUnderWine() ? "127.0.0.1" : "127.0.0.2";
}

TNtpResponder::TNtpResponder(const std::string& address, std::uint16_t port)
    : AddressText(address),
      NtpRule(NtpReply()),
      ControlRule(ControlReply("version=\"ntp test responder\"")) {
  const TIpAddress serving = ParseServingAddress(address);
  TSocketAddress local = ToSocketAddress(serving, port);
#ifdef _WIN32
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) throw SystemError("WSAStartup");
  Socket = OpenUdpSocket(serving.Family);
  u_long nonBlocking = 1;
  // Wine refuses a port that another loopback address already has (Windows allows it), and
  // tests put two responders on one port; SO_REUSEADDR lets them.
  const BOOL reuse = TRUE;
  if (Socket != NoSocket) {
    ::ioctlsocket(Socket, FIONBIO, &nonBlocking);
    ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                 sizeof reuse);
  }
#else
  Socket = ::socket(SystemFamily(serving.Family), SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
#endif
  if (Socket == NoSocket) throw SystemError("socket");
  if (::bind(Socket, local.Get(), local.Size) != 0) {
    const auto error = SystemError("bind " + address + ":" + std::to_string(port));
    CloseSocket(Socket);
    throw error;
  }
  local.Size = sizeof local.Storage;
  ::getsockname(Socket, local.Get(), &local.Size);
  BoundPort = PortOf(local);
  if (!OpenWakeChannel(WakePipe)) {
    const auto error = SystemError("wake-up channel");
    CloseSocket(Socket);
    throw error;
  }
  Thread = std::thread([this] { Serve(); });
}

TNtpResponder::~TNtpResponder() {
  Wake(WakePipe);
  Thread.join();
  CloseWakeChannel(WakePipe);
  CloseSocket(Socket);
#ifdef _WIN32
  WSACleanup();
#endif
}

bool TNtpResponder::RaisePriority() {
#ifdef _WIN32
  return false;
#else
  sched_param parameters{};
  parameters.sched_priority = 10;
  return pthread_setschedparam(Thread.native_handle(), SCHED_FIFO, &parameters) == 0;
#endif
}

void TNtpResponder::SetNtpRule(TResponderRule rule) {
  std::lock_guard guard(Lock);
  NtpRule = std::move(rule);
}

void TNtpResponder::SetControlRule(TResponderRule rule) {
  std::lock_guard guard(Lock);
  ControlRule = std::move(rule);
}

void TNtpResponder::QueueNtp(TResponderRule rule) {
  std::lock_guard guard(Lock);
  NtpQueue.push_back(std::move(rule));
}

void TNtpResponder::QueueControl(TResponderRule rule) {
  std::lock_guard guard(Lock);
  ControlQueue.push_back(std::move(rule));
}

std::vector<TReceivedRequest> TNtpResponder::Requests() const {
  std::lock_guard guard(Lock);
  return Received;
}

std::size_t TNtpResponder::RequestCount() const {
  std::lock_guard guard(Lock);
  return Received.size();
}

void TNtpResponder::ClearRequests() {
  std::lock_guard guard(Lock);
  FirstReceived += Received.size();
  Received.clear();
}

bool TNtpResponder::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(Lock);
  return RequestArrived.wait_for(guard, timeout, [&] { return Received.size() >= count; });
}

void TNtpResponder::Serve() {
  std::vector<std::uint8_t> buffer(65536);
  for (;;) {
    int timeoutMs = -1;
    if (!Pending.empty()) {
      const auto next = std::min_element(Pending.begin(), Pending.end(), [](auto& a, auto& b) {
                          return a.Due < b.Due;
                        })->Due;
      const auto wait =
          std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
      timeoutMs = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
    }
    pollfd waitFor[2] = {{Socket, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    const int ready = poll(waitFor, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) return;
    if (waitFor[1].revents != 0) return;
    if (ready > 0 && (waitFor[0].revents & POLLIN) != 0) {
      for (;;) {
        TSocketAddress source;
        source.Size = sizeof source.Storage;
        const ssize_t length =
            ::recvfrom(Socket, reinterpret_cast<char*>(buffer.data()),
                       static_cast<int>(buffer.size()), 0, source.Get(), &source.Size);
        if (length < 0) break;
        TReceivedRequest request{
            {buffer.begin(), buffer.begin() + length},
            ReadUtcClock(),
            PortOf(source),
            IpAddressOf(source),
        };
        HandleRequest(std::move(request));
      }
    }
    SendDue();
  }
}

void TNtpResponder::HandleRequest(TReceivedRequest request) {
  TResponderRule rule;
  {
    std::lock_guard guard(Lock);
    const bool control = !request.Bytes.empty() && (request.Bytes[0] & 0x07) == 6;
    auto& queue = control ? ControlQueue : NtpQueue;
    if (!queue.empty()) {
      rule = std::move(queue.front());
      queue.pop_front();
    } else {
      rule = control ? ControlRule : NtpRule;
    }
  }
  TResponderAction action = rule(request);
  std::lock_guard guard(Lock);
  if (!action.Datagrams.empty()) {
    Pending.push_back({std::chrono::steady_clock::now() + action.Delay, std::move(action.Datagrams),
                       request.SourceAddress, request.SourcePort, FirstReceived + Received.size()});
  }
  Received.push_back(std::move(request));
  RequestArrived.notify_all();
}

void TNtpResponder::SendDue() {
  const auto now = std::chrono::steady_clock::now();
  // Sends in the order the sends fall due; equal times keep their arrival order.
  std::stable_sort(Pending.begin(), Pending.end(), [](auto& a, auto& b) { return a.Due < b.Due; });
  auto send = Pending.begin();
  for (; send != Pending.end() && send->Due <= now; ++send) {
    const TClockReading answered = ReadUtcClock();
    {
      std::lock_guard guard(Lock);
      if (send->Request >= FirstReceived && send->Request - FirstReceived < Received.size()) {
        Received[send->Request - FirstReceived].Answered = answered;
      }
    }
    SendTo(Socket, send->Datagrams, send->Address, send->Port);
  }
  Pending.erase(Pending.begin(), send);
}
