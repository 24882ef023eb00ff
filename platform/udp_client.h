#pragma once
// A UDP client for one NTP server: IPv4 or IPv6, connected on demand to Host:Port, so that
// only datagrams from that peer are received. Errors are thrown as ESocketError with the
// message "Socket Error # N", CR LF, text. On Linux it can ask the kernel for the times its
// datagrams left and arrived.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "clock_reading.h"
#include "host_resolver.h"
#include "socket_error.h"

// A socket as the system's socket calls know it (SOCKET on Windows, a descriptor elsewhere).
#ifdef _WIN32
using TSocketHandle = std::uintptr_t;
inline constexpr TSocketHandle NoSocket = ~TSocketHandle{0};
#else
using TSocketHandle = int;
inline constexpr TSocketHandle NoSocket = -1;
#endif

class TUdpClient {
 public:
  static constexpr int DefaultPort = 123;
  static constexpr const char* DefaultHost = "127.0.0.1";
  // What ReceiveDatagram returns when no datagram came in time.
  static constexpr int NoDatagram = -1;

  // Opens an unconnected IPv4 socket bound to any local address and port.
  explicit TUdpClient(THostResolver resolver = SystemResolver());
  ~TUdpClient();
  TUdpClient(const TUdpClient&) = delete;
  TUdpClient& operator=(const TUdpClient&) = delete;

  int Port() const { return PortNumber; }
  void SetPort(int port) { PortNumber = port; }

  const std::string& Host() const { return HostText; }
  // A text that differs (exact, case-sensitive) from the current host disconnects first.
  void SetHost(const std::string& host);

  bool Connected() const { return IsConnected; }
  // Resolves Host (ResolveHost) and fixes the socket's peer to it, first opening a socket of
  // the address's family where the open one is of the other; throws ESocketError on failure.
  void Connect();
  void Disconnect();

  // Sends the whole buffer as one datagram to the peer.
  void SendBuffer(std::span<const std::uint8_t> data);
  // Waits at most timeoutMs for one datagram; copies it to the start of buffer and returns
  // its length, or returns 0 and leaves buffer untouched on time-out. A datagram longer than
  // the buffer throws 10040 "Message too long." once its first bytes fill the buffer.
  int ReceiveBuffer(std::span<std::uint8_t> buffer, int timeoutMs);
  // As ReceiveBuffer, but a datagram longer than the buffer is no error: its first bytes fill
  // the buffer, the rest is lost, and the result is more than buffer.size(); and a time-out
  // returns NoDatagram, so that an empty datagram (0) is told from none.
  int ReceiveDatagram(std::span<std::uint8_t> buffer, int timeoutMs);

  // The local port the socket is bound to (0 when none is open); for tests and tools.
  int LocalPort() const;

  // The kernel's own times of the datagrams, off unless set, for every socket the client opens
  // from then on and the open one. Linux: software transmit and receive stamps
  // (SO_TIMESTAMPING), or receive stamps alone (SO_TIMESTAMPNS) where the system refuses
  // those; elsewhere none. Whatever the system gives, sending and receiving work as without.
  void SetKernelStamps(bool on);
  // The time the last datagram SendBuffer sent left, as the kernel stamped it; none when
  // stamps are off or the kernel gave none (so far).
  std::optional<TClockReading> LastSendStamp();
  // The time the last datagram ReceiveDatagram returned arrived, as the kernel stamped it; none
  // when stamps are off or it carried none.
  std::optional<TClockReading> LastReceiveStamp() const { return ReceiveStamp; }

 private:
  // Opens a socket of family bound to its wildcard address and a port the system picks.
  void OpenSocket(TAddressFamily family);
  void CloseSocket();
  // Fixes the open socket's peer to address and Port.
  void ConnectSocket(const TIpAddress& address);
  // Sets the open socket's receive time-out (SO_RCVTIMEO) where it differs; negative: none.
  void SetReceiveTimeout(int timeoutMs);
  // Asks the open socket for the stamps StampsWanted says (a fresh count of sends).
  void ApplyKernelStamps();
  // The system's part of it, on the open socket: whether it stamps what it sends.
  bool AskSocketForStamps();
  // Reads every transmit stamp waiting on the open socket and keeps the last send's; returns
  // how many it read.
  int TakeSendStamps();

  THostResolver Resolver;
  std::string HostText = DefaultHost;
  int PortNumber = DefaultPort;
  TSocketHandle Socket = NoSocket;
  TAddressFamily SocketFamily = TAddressFamily::IPv4;
  bool IsConnected = false;
  int ReceiveTimeoutMs = -1;  // the open socket's receive time-out; -1: none
  bool StampsWanted = false;
  bool SendStampsGiven = false;    // the open socket stamps what it sends
  std::uint32_t SendsStamped = 0;  // sends since the open socket's stamps were set
  std::optional<TClockReading> SendStamp;
  std::optional<TClockReading> ReceiveStamp;
};
