#pragma once
// A scriptable NTP server for tests: a UDP socket bound to a loopback address ("127.0.0.2",
// "::1"), served by its own thread, whose answers each test programs. Every request it
// receives is recorded.
//
//   TNtpResponder server("127.0.0.2");          // port 0: the system picks one, see Port()
//   server.SetNtpRule(NtpReply({.TransmitAfterReceiveNs = 20'000}));
//   server.QueueNtp(Silence());                 // the next NTP request only: no answer
//   server.SetControlRule(ControlReply("version=\"ntpd 4.2.8\""));
//   ... client.Port() = server.Port() ...
//   server.WaitForRequests(3, 1s); server.Requests()[0].Bytes ...
//
// Requests whose mode (low three bits of byte 0) is 6 go to the control rule, all others to
// the NTP rule. Queued one-shot rules are used first, in order, then the standing rule.
// Rules run on the responder's thread; answers are sent to the request's source address.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clock_reading.h"
#include "ip_address.h"
#include "ntp_definitions.h"
#include "ntp_timestamps.h"
#include "udp_client.h"

// One datagram as the responder received it.
struct TReceivedRequest {
  std::vector<std::uint8_t> Bytes;
  TClockReading Arrival;     // wall clock read just after the datagram was taken
  std::uint16_t SourcePort;  // the client's port
  TIpAddress SourceAddress;
  // Wall clock read just before the answer was sent; none for silence or while it waits for
  // its Delay. What a test on a busy machine can show a late reply by.
  std::optional<TClockReading> Answered{};
};

// What to do with one request: after Delay, send each datagram in order (none = silence).
struct TResponderAction {
  std::chrono::milliseconds Delay{0};
  std::vector<std::vector<std::uint8_t>> Datagrams;
};

using TResponderRule = std::function<TResponderAction(const TReceivedRequest&)>;

// An NTP server reply (mode 4). Unset timestamps follow the rules in the comments.
struct TNtpReplyPlan {
  std::uint8_t LiVnMode = 0x24;  // LI 0, version 4, mode 4
  std::uint8_t Stratum = 1;
  std::array<std::uint8_t, 4> ReferenceId{'T', 'E', 'S', 'T'};
  std::optional<TNTPTimestamp> Reference{};  // unset: the Receive timestamp
  std::optional<TNTPTimestamp> Originate{};  // unset: the request's Transmit (bytes 40..47)
  std::optional<TNTPTimestamp> Receive{};    // unset: the request's arrival time
  std::optional<TNTPTimestamp> Transmit{};   // unset: Receive + TransmitAfterReceiveNs
  std::int64_t TransmitAfterReceiveNs = 0;
  // Unset: 48 bytes. Smaller: only the first Length bytes; larger: padded with zero bytes.
  std::optional<std::size_t> Length{};
  int Copies = 1;  // the same datagram sent this many times
  std::chrono::milliseconds Delay{0};
};

// The 48 bytes (or Length) of a reply to request as the plan describes.
std::vector<std::uint8_t> BuildNtpReply(const TNtpReplyPlan& plan, const TReceivedRequest& request);
TResponderRule NtpReply(TNtpReplyPlan plan = {});

// A server of the interleaved client/server mode (RFC 9769), as chronyd 4.3 keeps it. Every
// Receive Timestamp it sends has its lowest bit set. For a request in interleaved form
// (version 4, Receive and Transmit set and different, lowest bit of Originate set) it keeps
// the reply's Receive -> the Transmit written into the reply. When such a request's Originate
// finds an entry, the entry is used up and the reply is interleaved: Originate = the
// request's Receive field, Transmit = the entry's Transmit plus the next error of TxErrorsNs
// (interleaved reply k, from 0, adds TxErrorsNs[k % size]): the "accurate" transmit time of
// the earlier reply. Any other request gets a basic reply.
struct TInterleavedPlan {
  // Every reply's other fields; Originate, Receive and Transmit are left to the mode.
  TNtpReplyPlan Reply{};
  std::vector<std::int64_t> TxErrorsNs{0};
  // Given: the error of an interleaved reply is this function of the requests a second the
  // rule saw in the last RateWindow (all requests, counted at their arrival), in place of
  // TxErrorsNs: a server whose transmit timestamps worsen under load.
  std::function<std::int64_t(double requestsPerSecond)> TxErrorAtRate{};
  std::chrono::milliseconds RateWindow{100};
};
TResponderRule InterleavedReply(TInterleavedPlan plan = {});
// Whether a client request asks for the interleaved mode.
bool InInterleavedForm(const std::vector<std::uint8_t>& request);
// Answers as rule does, at once, but from a socket of its own bound to address and a free
// port: the client sees the answer come from another port (and another address, if given).
TResponderRule ReplyFrom(const std::string& address, TResponderRule rule);

// A mode-6 read-variables response: header 16 82, the request's sequence, status 0,
// association 0, offset 0, count = data size; then data, padded with zeros to 4 bytes.
std::vector<std::uint8_t> BuildControlReply(const std::string& data,
                                            const TReceivedRequest& request);
// One fragment of such a response: data is the fragment's own, at offset in the whole; more
// sets the More bit (another fragment follows).
std::vector<std::uint8_t> BuildControlFragment(const std::string& data, std::size_t offset,
                                               bool more, const TReceivedRequest& request);
TResponderRule ControlReply(std::string data, std::chrono::milliseconds delay = {});
// The response cut into fragments of fragmentSize data bytes (ntpd sends 468), sent in the
// order of the fragment numbers in send (from 0); a number left out is a lost fragment.
TResponderRule FragmentedControlReply(std::string data, std::size_t fragmentSize,
                                      std::vector<std::size_t> send,
                                      std::chrono::milliseconds delay = {});
// Sends these exact bytes as the reply, whatever the request.
TResponderRule RawReply(std::vector<std::uint8_t> bytes, std::chrono::milliseconds delay = {});
TResponderRule Silence();

// NTP timestamp of a clock reading plus an offset, at full fraction resolution.
TNTPTimestamp NtpTimestampFromReading(const TClockReading& reading, std::int64_t offsetNs = 0);
// stamp + offsetNs in 64-bit NTP arithmetic (wrapping like the era does).
TNTPTimestamp AddNanoseconds(const TNTPTimestamp& stamp, std::int64_t offsetNs);

// A UDP port on address where nothing listens (bound for a moment, then released): a
// datagram sent there gets ICMP port unreachable.
std::uint16_t ClosedUdpPort(const std::string& address = "127.0.0.1");

// True for a Windows build running under Wine. Wine's connected UDP sockets are not told of a
// closed port: the receive times out where Windows reports 10054 "Connection reset by peer.".
bool RunningUnderWine();

// The test server's address beside a reference on 127.0.0.1: 127.0.0.2, or 127.0.0.1 under
// Wine. Wine 8 binds a socket asked for 127.0.0.x other than 127.0.0.1 to every address, so
// its replies come from 127.0.0.1 and a client connected to 127.0.0.2 drops them (an accepted
// difference from Windows): there the test server is 127.0.0.1 too, on a port of its own.
std::string SecondLoopbackHost();

class TNtpResponder {
 public:
  // Binds address:port (port 0: any free port) and starts serving. Throws on failure.
  explicit TNtpResponder(const std::string& address = "127.0.0.1", std::uint16_t port = 0);
  ~TNtpResponder();
  TNtpResponder(const TNtpResponder&) = delete;
  TNtpResponder& operator=(const TNtpResponder&) = delete;

  const std::string& Address() const { return AddressText; }
  std::uint16_t Port() const { return BoundPort; }

  // Standing rules. Defaults: NtpReply() and ControlReply("version=\"ntp test responder\"").
  void SetNtpRule(TResponderRule rule);
  void SetControlRule(TResponderRule rule);
  // One-shot rules for the next requests of their kind, used in the order queued.
  void QueueNtp(TResponderRule rule);
  void QueueControl(TResponderRule rule);

  // Serves at real-time priority where the system allows it (root on Linux), so that a busy
  // machine does not hold a reply past a client's 48 ms wait; returns whether it did.
  bool RaisePriority();

  std::vector<TReceivedRequest> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();
  // Waits until at least count requests were recorded; false on time-out.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct TPendingSend {
    std::chrono::steady_clock::time_point Due;
    std::vector<std::vector<std::uint8_t>> Datagrams;
    TIpAddress Address;
    std::uint16_t Port;
    std::uint64_t Request;  // the number of the request it answers, counted from 0
  };

  void Serve();
  void HandleRequest(TReceivedRequest request);
  void SendDue();

  std::string AddressText;
  std::uint16_t BoundPort = 0;
  TSocketHandle Socket = NoSocket;
  // Read and write ends of the channel that wakes the serving thread to stop.
  TSocketHandle WakePipe[2] = {NoSocket, NoSocket};

  mutable std::mutex Lock;
  mutable std::condition_variable RequestArrived;
  TResponderRule NtpRule;
  TResponderRule ControlRule;
  std::deque<TResponderRule> NtpQueue;
  std::deque<TResponderRule> ControlQueue;
  std::vector<TReceivedRequest> Received;
  std::uint64_t FirstReceived = 0;    // the number of Received[0]: ClearRequests moves it on
  std::vector<TPendingSend> Pending;  // touched by the serving thread only
  std::thread Thread;
};
